#pragma once

// What the movie module (libkelvora_movie.so, the part of the movie code that calls FFmpeg) hands to the platform
// when it is opened. FFmpeg's libraries pull in well over a hundred shared libraries, so only the module links them
// and the platform opens it the first time a movie is read. Plain C types, so the two sides never share a C++ type
// whose layout could drift; the version changes whenever the table or the meaning of a function does.

#include <stdint.h>

extern "C" {

#define KELVORA_MOVIE_MODULE_VERSION 2u
// The module's one exported symbol, a KelvoraMovieModuleEntry.
#define KELVORA_MOVIE_MODULE_ENTRY "kelvora_movie_module"

struct KelvoraMovieInfo {
    double duration; // seconds
    int32_t width;
    int32_t height;
};

// Takes the first frame: `height` rows of `width` × 4 bytes of RGBA, valid only during the call. Returns 0 when it
// could not keep them.
typedef int (*KelvoraMovieFrameSink)(void* context, int32_t width, int32_t height, const uint8_t* rgba);

// Every function answers 1 when it did what it says and 0 otherwise; none throws, none keeps a pointer it was given.
// A movie is read from the open descriptor of its file (from its start; the descriptor stays the caller's), as a
// QuickTime or MPEG-4 file: nothing in it makes the module open any other file.
struct KelvoraMovieFunctions {
    uint32_t version; // KELVORA_MOVIE_MODULE_VERSION of the module
    // The video stream's size and the file's length; 0 without a readable video stream or when a side is over
    // `maxSide`.
    int (*probe)(int32_t fd, int32_t maxSide, struct KelvoraMovieInfo* info);
    // Decodes the first picture of the video stream and hands it to `sink`; 0 when none could be (or a side is over
    // `maxSide`, or the sink refused it).
    int (*firstFrame)(int32_t fd, int32_t maxSide, KelvoraMovieFrameSink sink, void* context);
    // Copies the movie's video (and sound the container takes) into an MPEG-4 file with its index first; 0, and no
    // file at `output`, when nothing was written (no video, a video MPEG-4 cannot hold, `output` is the input file).
    int (*exportMp4)(int32_t input, const char* output);
};

// The entry point: the module's table when it speaks `version`, otherwise null.
typedef const struct KelvoraMovieFunctions* (*KelvoraMovieModuleEntry)(uint32_t version);

} // extern "C"
