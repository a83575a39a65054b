#pragma once

#include <cstddef>

namespace net {

// The most bytes one download of each kind may bring, on disk and in memory. Each is enforced as bytes arrive (a
// declared length over it fails at the headers, a stream that passes it stops there and its partial file is
// removed), and whoever reads such a file back reads it through the same bound. Each sits far above the real sizes
// the app handles, so no genuine file comes near it, and far below what would hurt a phone.
struct DownloadLimits {
    // The wallet's picture code: the demo shop's is a 180 × 72 PNG of about 4 KB, a shop's captcha a few KB; two
    // hundred times that still decodes in a blink.
    static constexpr std::size_t kPictureCodeBytes = 1u * 1024 * 1024;
    // A picture the app shows from an address (net::ImageLoader: products, banners, the launch page, avatars, web
    // pages' pictures and icons): the demo's largest is a 55 KB launch page, a shop's full-screen banner at 3x is a
    // few hundred KB, and a picture is decoded within base::Bitmap's bounds (4096 pixels a side) anyway.
    static constexpr std::size_t kPictureBytes = 10u * 1024 * 1024;
    // A chat message's thumbnail: the chat makes them 240 pixels on the longer side (10-20 KB), and a movie's first
    // frame at most 4096 pixels a side at JPEG quality 0.6 (under 2 MB).
    static constexpr std::size_t kChatThumbnailBytes = 4u * 1024 * 1024;
    // A chat photo: the chat service takes files of up to 16 MiB, and a 48-megapixel camera's JPEG is about 20 MB.
    static constexpr std::size_t kChatPhotoBytes = 32u * 1024 * 1024;
    // A voice message: AMR-NB at its highest rate is 1.5 KB a second, so 4 MiB is three quarters of an hour.
    static constexpr std::size_t kChatVoiceBytes = 4u * 1024 * 1024;
    // A chat movie or another file: four times what the chat service takes.
    static constexpr std::size_t kChatMovieBytes = 64u * 1024 * 1024;
    static constexpr std::size_t kChatFileBytes = 64u * 1024 * 1024;
    // A sign-in service's reply (WeChat's tokens and profile): a JSON object of a few hundred bytes.
    static constexpr std::size_t kSignInReplyBytes = 64u * 1024;
    // The map service's answer to one position: a JSON object of a few hundred bytes.
    static constexpr std::size_t kGeocoderReplyBytes = 256u * 1024;
};

} // namespace net
