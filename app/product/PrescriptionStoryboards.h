#pragma once

// Registers the prescription screens: "OptometryList" → "OptometryListViewController" (the list) and
// "AddOptometryListViewController" (the editor); "Glass" → "GlassSelectedViewController" and
// "GlassUploadViewController". Also registers the prescription caches with the user-change hook.
void registerPrescriptionStoryboards();
