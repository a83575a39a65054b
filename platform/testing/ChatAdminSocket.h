#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing {

// The console of a running prosody, as `prosodyctl shell` reaches it: the server's admin socket (mod_admin_socket, a
// unix socket in its folder) carrying an XML stream of console lines (mod_admin_shell). A command runs inside the
// server, so nothing is started for it: making an account this way costs the server's own work and no process.
class ChatAdminSocket {
public:
    // Runs `commands` in order on one connection to `socket`: whether each succeeded (the console's result is not an
    // error), in the same order; nothing, with `error` set, when the server cannot be reached or has not answered
    // every command within `limit`.
    static std::optional<std::vector<bool>> run(const std::filesystem::path& socket,
                                                 const std::vector<std::string>& commands,
                                                 std::chrono::milliseconds limit, std::string& error);
    // Whether the console at `socket` takes connections (the server has opened it).
    static bool isListening(const std::filesystem::path& socket);
    // `text` as a Lua string literal for a console command: quoted, with quotes, backslashes and control bytes
    // escaped.
    static std::string luaString(std::string_view text);
};

} // namespace testing
