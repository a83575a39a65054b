#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/Json.h"
#include "platform/base/LogLine.h"

// The app's log of requests, replies and its own events. Every line is a base::LogLine: the app's own words, with
// every outside value in it (an address, a reply, a server's or a library's message, an id) shown by the one rule
// of every log (base::LogMasking), so that no line carries an outside text as it came.
class ApiLog {
public:
    using Sink = std::function<void(const std::string& line)>;

    // Writes the line to the sink (standard error by default).
    static void write(const base::LogLine& line);
    // "POST <address> <parameters>": the address as the log rule shows one, the parameters as masked JSON.
    static void writeRequest(std::string_view url, const base::Json& parameters);
    // "reply <address> <reply>": the reply as the masked JSON of a reply envelope, whose own code, message and
    // has_more are its status.
    static void writeReply(std::string_view url, const base::Json& reply);
    // Replaces the sink; nullptr restores standard error. For tests and benchmarks.
    static void setSink(Sink sink);
};
