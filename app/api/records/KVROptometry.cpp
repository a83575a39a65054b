/*
 * Converts an eyeglass prescription between a server reply and an archive. Both forms share their
 * key names, with sphere stored in the Degree members and cylinder in the Astigmatism members. The
 * default mark exists only in the archive, so a prescription read from a reply does not carry it
 * over.
 */
#include "app/api/records/KVROptometry.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"

std::shared_ptr<KVROptometry> KVROptometry::optometryWithDictionary(const base::Json& dict) {
    auto optometry = std::make_shared<KVROptometry>();
    if (!dict.is_object()) {
        return optometry;
    }
    // Sphere and cylinder are read as doubles because these powers have fractions, such as -1.25;
    // axis and pupil distance are read as integers.
    optometry->leftDegree = api::readDouble(dict, "left_sphere");
    optometry->rightDegree = api::readDouble(dict, "right_sphere");
    optometry->leftAstigmatism = api::readDouble(dict, "left_cylinder");
    optometry->rightAstigmatism = api::readDouble(dict, "right_cylinder");
    optometry->leftAxial = api::readInteger(dict, "left_axis");
    optometry->rightAxial = api::readInteger(dict, "right_axis");
    optometry->pd = api::readInteger(dict, "pupil_distance");
    optometry->name = api::readText(dict, "name");
    optometry->optometryId = api::readInteger(dict, "optometry_id");
    optometry->access_token = api::readText(dict, "access_token");
    optometry->optometryImage = api::readText(dict, "optometry_image_url");
    optometry->imageHas = api::readText(dict, "image_has");
    return optometry;
}

// Each key and its type must match the call in decode; renaming one here alone would make archives
// lose that field when read back.
void KVROptometry::encode(base::Coder& coder) const {
    coder.encodeDouble("left_sphere", leftDegree);
    coder.encodeDouble("right_sphere", rightDegree);
    coder.encodeDouble("left_cylinder", leftAstigmatism);
    coder.encodeDouble("right_cylinder", rightAstigmatism);
    coder.encodeInt64("left_axis", leftAxial);
    coder.encodeInt64("right_axis", rightAxial);
    coder.encodeInt64("pupil_distance", pd);
    api::encodeText(coder, "name", name);
    coder.encodeInt64("optometry_id", optometryId);
    api::encodeText(coder, "access_token", access_token);
    // This key is the member name because no reply key exists for it; optometryWithDictionary does
    // not set the mark.
    coder.encodeBool("isDefault", isDefault);
    // The photo is kept too, so that a photo prescription restored from a cache is still one.
    api::encodeText(coder, "optometry_image_url", optometryImage);
    api::encodeText(coder, "image_has", imageHas);
}

// Overwrites each field that encode writes, so decoding into a used object leaves none of those
// old values behind.
void KVROptometry::decode(const base::Coder& coder) {
    leftDegree = coder.decodeDouble("left_sphere");
    rightDegree = coder.decodeDouble("right_sphere");
    leftAstigmatism = coder.decodeDouble("left_cylinder");
    rightAstigmatism = coder.decodeDouble("right_cylinder");
    leftAxial = coder.decodeInt64("left_axis");
    rightAxial = coder.decodeInt64("right_axis");
    pd = coder.decodeInt64("pupil_distance");
    name = api::decodeText(coder, "name");
    optometryId = coder.decodeInt64("optometry_id");
    access_token = api::decodeText(coder, "access_token");
    isDefault = coder.decodeBool("isDefault");
    // Archives written before the photo was kept read back without one.
    optometryImage = api::decodeText(coder, "optometry_image_url");
    // Restored together with the picture address, as both describe the photo.
    imageHas = api::decodeText(coder, "image_has");
}
