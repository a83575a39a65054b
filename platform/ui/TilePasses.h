#pragma once

namespace ui {

// The schedule of the tile passes of table and grid views. A reload or a change of the visible region asks for a
// pass at the next layout; a change asked for while a pass runs (a data source reloading from one of its own
// callbacks) makes that pass run again instead of nesting a second one.
class TilePasses {
public:
    // The data changed: the next pass reloads it.
    void reload() { needsReload_ = true; }
    // Asks for a pass. True when the owner must ask for layout; false when the running pass picks it up.
    bool schedule() {
        if (running_) {
            again_ = true;
            return false;
        }
        pending_ = true;
        return true;
    }
    bool isPending() const { return needsReload_ || pending_; }
    bool isRunning() const { return running_; }
    // Within a pass: whether another one was asked for (the pass stops early and the next one starts over).
    bool isAskedAgain() const { return again_; }
    void askAgain() { again_ = true; }
    // A pending reload taken outside a pass, for answers given before the next layout.
    bool takeReloadOutsidePass() {
        if (!needsReload_ || running_) return false;
        needsReload_ = false;
        return true;
    }

    // Runs `pass(reload)` until no further pass is asked for; `reload` tells whether the data changed since the
    // last one. Called during a pass it only asks for another.
    template <class Pass>
    void run(Pass&& pass) {
        if (running_) {
            again_ = true;
            return;
        }
        running_ = true;
        do {
            again_ = false;
            pending_ = false;
            const bool reload = needsReload_;
            needsReload_ = false;
            pass(reload);
        } while (again_);
        running_ = false;
    }

private:
    bool needsReload_ = true;
    bool pending_ = true;
    bool running_ = false;
    bool again_ = false;
};

} // namespace ui
