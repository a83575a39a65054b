#pragma once

#include "platform/testing/TemporaryHome.h"

namespace fuzzing {

// The sandbox home of a run, in the temporary folder. The fixtures that use it live as long as the process and are
// never torn down, so the home is a static of its own: the folder, with everything the run wrote into it, goes when
// the process exits. A run stopped by a finding ends without that clean-up, so scripts/fuzz.sh gives each target a
// temporary folder inside its run's folder and removes it when the target ends.
inline testing::TemporaryHome& runHome() {
    static testing::TemporaryHome home;
    return home;
}

} // namespace fuzzing
