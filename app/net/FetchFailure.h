// Why a page could not be fetched, in the viewer's words (UTF-8), for the
// messages that say so: "连接被拒绝", "30 秒内没有应答", "HTTP 404".
#pragma once

#include <string>

#include "platform/net/Http.h"

std::string FetchFailureInWords(const HttpResult& result, const HttpOptions& options);
