/*
 * Overrides the web view setup to switch page scaling off.
 */
#include "app/rewards/KVRContactViewController.h"

#include "platform/ui/WebView.h"

void KVRContactViewController::configureWebView(ui::WebView& web) { web.setScalesPageToFit(false); }
