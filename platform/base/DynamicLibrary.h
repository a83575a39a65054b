#pragma once

#include <string>

namespace base {

// A shared library opened while the program runs (dlopen), for libraries that only some runs need: a program that
// links them is loaded with them, and with everything they link, at every start. Opened libraries stay loaded for
// the rest of the process; their symbols are their own (local), and all of them are bound at once, so a missing
// dependency fails the open rather than a later call. Any thread.
class DynamicLibrary {
public:
    // The library `file` (a path, or a library name looked up as the system's loader does), opened on the first
    // call for that name; null with the loader's reason in `error` when it cannot be opened.
    static const DynamicLibrary* open(const std::string& file, std::string& error);

    // The address of the symbol `name`; null when the library has none.
    void* symbol(const char* name) const;
    // Points `function` at the library's `name`; false (and `error` says which) when it has none.
    template <class Function>
    bool resolve(Function& function, const char* name, std::string& error) const {
        function = reinterpret_cast<Function>(symbol(name));
        if (!function) error = file_ + " has no " + name;
        return function != nullptr;
    }

    const std::string& file() const { return file_; }

private:
    DynamicLibrary(std::string file, void* handle) : file_(std::move(file)), handle_(handle) {}

    std::string file_;
    void* handle_;
};

} // namespace base
