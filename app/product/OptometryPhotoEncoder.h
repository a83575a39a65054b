#pragma once

#include "app/kit/UploadJpegEncoder.h"

// A prescription photo is encoded for upload like every other photo the app uploads.
using OptometryPhotoEncoder = UploadJpegEncoder;
