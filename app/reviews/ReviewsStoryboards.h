#pragma once

// Registers the screens the user centre opens from its order entries: the review centre and the after-sales centre
// (storyboard "Mine").
void registerReviewsStoryboards();
