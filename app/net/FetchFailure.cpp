/*
 * Turns a failed HTTP result into the short text the viewer shows. A timeout is worded by whether
 * it came at the whole deadline or before it.
 */
#include "app/net/FetchFailure.h"

std::string FetchFailureInWords(const HttpResult& result, const HttpOptions& options) {
  switch (result.failure) {
    case HttpFailure::kRefused:
      return "连接被拒绝";
    case HttpFailure::kUnresolved:
      return "找不到服务器";
    case HttpFailure::kTimedOut:
      // Before the deadline, the server stalled or dripped.
      if (options.totalTimeoutMs <= 0 || result.elapsedMs < options.totalTimeoutMs - 500) return "服务器没有应答";
      // The deadline is rounded up to whole seconds: 30000 ms reads as 30, 30500 ms as 31.
      return std::to_string((options.totalTimeoutMs + 999) / 1000) + " 秒内没有应答";
    case HttpFailure::kHttpStatus:
      return "HTTP " + std::to_string(result.status);
    case HttpFailure::kTooLarge:
      return "页面太大";
    case HttpFailure::kNotWebAddress:
      return "地址不是网址";
    case HttpFailure::kMalformed:
      return "地址格式不对";
    default:
      return "网络错误";
  }
}
