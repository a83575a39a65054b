#pragma once

#include <string>

#include "platform/base/Json.h"
#include "platform/testing/ShopServer.h"

// The shop's reply envelope around `data`, with every "{{base}}" in it (the picture addresses the fixtures keep)
// standing for the server's own address.
testing::ShopServer::Reply demoEnvelope(const testing::ShopServer& server, const base::Json& data, int code = 1,
                                        const std::string& message = "", bool hasMore = false);
