/*
 * Ties two storyboard and identifier pairs to factories that make a new screen on each call, so no
 * screen state carries over between openings; it has to run before either pair is looked up.
 */
#include "app/reviews/ReviewsStoryboards.h"

#include "app/reviews/KVRAfterMarketViewController.h"
#include "app/reviews/KVRWaitCommentViewController.h"
#include "platform/ui/Storyboard.h"

void registerReviewsStoryboards() {
    ui::Storyboard::registerFactory(KVRWaitCommentViewController::kStoryboardName,
                                    KVRWaitCommentViewController::kIdentifier,
                                    [] { return std::make_shared<KVRWaitCommentViewController>(); });
    ui::Storyboard::registerFactory(KVRAfterMarketViewController::kStoryboardName,
                                    KVRAfterMarketViewController::kIdentifier,
                                    [] { return std::make_shared<KVRAfterMarketViewController>(); });
}
