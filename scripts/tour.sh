#!/usr/bin/env bash
# Regenerates the pictures of docs/tour.md: builds the app and the end-to-end tests (dev preset), runs the
# end-to-end scripts the tour shows (tests/e2e/*.kvs) with the kelvora program against the demo shop and its chat
# server on loopback, and copies the tour's pictures from their screenshots into docs/images/tour/ (and the README's
# guide and Home tab into docs/images/).
#
#   ./scripts/tour.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# Each line: the end-to-end case, its script, then the screenshots the tour keeps (the tour's picture is named
# <script>-<screenshot>.png, except for the first purchase, whose pictures keep their own names).
tour=(
  "FirstLaunchToAnOrderPaidWithAlipay first-purchase home hot-page product lens-choice checkout waiting-for-receipt"
  "AServiceChatFromAProductPageAndTheMessageCentre service-chat voice-answered message-centre"
  "AReviewWithPhotosFromTheMineTab review-with-photos review-form review"
  "AnAfterSalesApplicationWithItsWaybill after-sales-waybill application progress"
  "TheWalletsSignInAndAnExtractionWithTheCaptcha wallet-sign-in-and-extraction signed-in captcha"
  "ProfileRenamedThenLoggedOut profile-and-log-out profile-renamed settings"
  "AWebPagesCommandLinkOpensAProduct web-command-product web-page"
  "AWebPagesSignInLinkGoesOnToTheBookingOnceSignedIn web-eye-test-booking booking"
)

cmake --preset dev >/dev/null
cmake --build --preset dev --target kelvora e2e_tests

shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
filter=""
for line in "${tour[@]}"; do
  read -r case _ <<<"$line"
  filter="${filter:+$filter:}MainRoadTest.$case"
done
KELVORA_RENDER_OUT="$shots" build/dev/tests/e2e/e2e_tests --gtest_filter="$filter" >"$shots/run.log" 2>&1 || {
  tail -n 40 "$shots/run.log" >&2
  echo "tour.sh: a tour script failed" >&2
  exit 1
}

mkdir -p docs/images/tour
for line in "${tour[@]}"; do
  read -r _ script pictures <<<"$line"
  for picture in $pictures; do
    name="$script-$picture"
    [ "$script" = first-purchase ] && name="$picture"
    cp "$shots/$script/$picture.png" "docs/images/tour/$name.png"
  done
done
# The README opens with the first purchase's first two pictures: the guide and the Home tab.
cp "$shots/first-purchase/guide.png" docs/images/guide.png
cp "$shots/first-purchase/home.png" docs/images/tabs.png
echo "tour.sh: docs/images/tour/ holds the tour's pictures, docs/images/ the README's guide and Home tab"
