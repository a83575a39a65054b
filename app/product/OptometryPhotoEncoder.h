#pragma once

#include "app/kit/TTJpegForUpload.h"

// A prescription photo goes up like every other photo the app uploads.
using OptometryPhotoEncoder = TTJpegForUpload;
