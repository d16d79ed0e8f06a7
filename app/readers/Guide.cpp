#include "app/readers/Guide.h"

#include <absl/container/flat_hash_set.h>
#include <libxml/xmlreader.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include "platform/text/CaseFold.h"

namespace {

using namespace std::chrono;

constexpr std::int64_t kNoStop = std::numeric_limits<std::int64_t>::max();

// ---- texts ----

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` in `out`, ASCII letters lowered; `out` is reused, so a lookup per
// programme costs no allocation.
const std::string& Folded(std::string& out, std::string_view text) {
  out.assign(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string Folded(std::string_view text) {
  std::string out;
  return Folded(out, text);
}

constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trimmed(std::string_view s);

// A name as names are compared: in any case of any script, and without a
// trailing quality mark, which playlists and guides add or leave out for
// one channel ("CCTV-1 HD" is "cctv-1"); "+1" is not one: such a channel
// shows its programmes an hour later.
std::string NameKey(std::string_view name) {
  std::string key = CaseFolded(Trimmed(name));
  for (;;) {
    const std::size_t space = key.find_last_of(" \t");
    if (space == std::string::npos) return key;
    const std::string_view last = std::string_view(key).substr(space + 1);
    if (last != "hd" && last != "fhd" && last != "uhd" && last != "4k" && last != "sd") return key;
    const std::size_t kept = key.find_last_not_of(" \t", space);
    key.erase(kept == std::string::npos ? 0 : kept + 1);
  }
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// ---- times ----

// The `count` digits at `pos` as a number; false when they are not all digits.
bool Digits(std::string_view text, std::size_t pos, std::size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

std::optional<GuideTime> UtcSeconds(int y, int mo, int d, int h, int mi, int s, int offsetMinutes) {
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  const sys_seconds local = sys_days(date) + hours(h) + minutes(mi) + seconds(s);
  return (local - minutes(offsetMinutes)).time_since_epoch().count();
}

// "+hhmm", "+hh:mm" or "+hh" (or "-"), the whole of `text`.
std::optional<int> SignedOffset(std::string_view text) {
  if (text.size() < 3 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  int h = 0, m = 0;
  if (!Digits(text, 1, 2, h)) return std::nullopt;
  std::string_view rest = text.substr(3);
  if (rest.starts_with(':')) rest.remove_prefix(1);
  if (!rest.empty() && (rest.size() != 2 || !Digits(rest, 0, 2, m))) return std::nullopt;
  if (h > 18 || m > 59) return std::nullopt;
  return (text[0] == '-' ? -1 : 1) * (h * 60 + m);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace

std::optional<ZonedTime> ParseXmltvTime(std::string_view text) {
  text = Trimmed(text);
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits < 8 || digits > 14 || digits % 2 != 0) return std::nullopt;
  int part[6] = {0, 1, 1, 0, 0, 0};
  Digits(text, 0, 4, part[0]);
  for (std::size_t i = 1; 4 + 2 * i <= digits; ++i) Digits(text, 2 + 2 * i, 2, part[i]);
  const std::string_view zone = Trimmed(text.substr(digits));
  std::optional<int> offset = 0;
  if (!zone.empty() && !EqualsNoCase(zone, "Z") && !EqualsNoCase(zone, "UTC") && !EqualsNoCase(zone, "GMT"))
    offset = SignedOffset(zone);
  if (!offset) return std::nullopt;
  const std::optional<GuideTime> time = UtcSeconds(part[0], part[1], part[2], part[3], part[4], part[5], *offset);
  if (!time) return std::nullopt;
  return ZonedTime{*time, *offset};
}

std::optional<ZonedTime> ParseIsoTime(std::string_view text) {
  // YYYY-MM-DDThh:mm, then :ss, then .fff, then the offset.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (text.size() < 16 || !Digits(text, 0, 4, y) || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
      !Digits(text, 8, 2, d) || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !Digits(text, 11, 2, h) ||
      text[13] != ':' || !Digits(text, 14, 2, mi))
    return std::nullopt;
  std::size_t pos = 16;
  if (pos < text.size() && text[pos] == ':') {
    if (!Digits(text, pos + 1, 2, s)) return std::nullopt;
    pos += 3;
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
      const std::size_t start = ++pos;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
      if (pos == start) return std::nullopt;
    }
  }
  const std::string_view zone = text.substr(pos);
  const std::optional<int> offset = zone == "Z" || zone == "z" ? std::optional<int>(0) : SignedOffset(zone);
  if (!offset) return std::nullopt;
  const std::optional<GuideTime> time = UtcSeconds(y, mo, d, h, mi, s, *offset);
  if (!time) return std::nullopt;
  return ZonedTime{*time, *offset};
}

std::string IsoTimeText(ZonedTime time) {
  const sys_seconds local{seconds(time.time + time.offsetMinutes * 60LL)};
  const sys_days day = floor<days>(local);
  const year_month_day date{day};
  const hh_mm_ss clock{local - day};
  const int offset = std::abs(time.offsetMinutes);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d%c%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()), time.offsetMinutes < 0 ? '-' : '+', offset / 60,
                offset % 60);
  return text;
}

void GuideRequest::Want(std::string_view tvgId, std::string_view tvgName, std::string_view name) {
  if (!tvgId.empty()) ids.emplace_back(tvgId);
  if (!tvgName.empty()) names.emplace_back(tvgName);
  if (!name.empty() && name != tvgName) names.emplace_back(name);
}

// ---- reading ----

namespace {

// The guide's bytes for libxml2, inflated when they start with gzip's
// magic number. Whether the input failed or the compressed data was
// corrupt is remembered: libxml2 only hears "no more".
class GuideBytes {
 public:
  GuideBytes(const GuideInput& input, std::uint64_t maxBytes) : input_(input), left_(maxBytes) {}
  ~GuideBytes() {
    if (inflating_) inflateEnd(&z_);
  }
  GuideBytes(const GuideBytes&) = delete;
  GuideBytes& operator=(const GuideBytes&) = delete;

  bool failed() const { return failed_; }
  bool tooLarge() const { return tooLarge_; }
  std::uint64_t handedOut() const { return handedOut_; }

  // For xmlReaderForIO. Past the cap the document ends as failed input.
  static int Read(void* context, char* buffer, int size) {
    auto& bytes = *static_cast<GuideBytes*>(context);
    if (bytes.left_ == 0 && !bytes.failed_) {
      bytes.tooLarge_ = true;
      return bytes.Fail();
    }
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(size), bytes.left_));
    const int n = bytes.Read(std::span<char>(buffer, room));
    if (n > 0) {
      bytes.left_ -= static_cast<std::uint64_t>(n);
      bytes.handedOut_ += static_cast<std::uint64_t>(n);
    }
    return n;
  }
  static int Close(void*) { return 0; }

 private:
  static constexpr std::size_t kChunk = 64 << 10;

  int Read(std::span<char> buffer) {
    if (failed_) return -1;
    if (!started_ && !Start()) return Fail();
    return inflating_ ? Inflate(buffer) : Fill(buffer);
  }

  // Fills the buffer unless the input ends first, so that libxml2 reads
  // alike however the bytes arrive (what it makes of a broken encoding
  // declaration depends on how much it has at once). A failing input
  // fails the next call, after what came before it.
  int Fill(std::span<char> buffer) {
    // What was read to look for the magic number goes first.
    std::size_t filled = std::min(held_, buffer.size());
    std::memcpy(buffer.data(), in_.get() + taken_, filled);
    taken_ += filled;
    held_ -= filled;
    while (filled < buffer.size() && !inputEnded_) {
      const long n = input_(buffer.subspan(filled));
      if (n < 0) {
        failed_ = true;
        break;
      }
      inputEnded_ = n == 0;
      filled += static_cast<std::size_t>(n);
    }
    return filled > 0 || !failed_ ? static_cast<int>(filled) : -1;
  }

  // Reads until there are four bytes to look at, or the end: gzip's magic
  // number, and what libxml2 tells the encoding from in its first read.
  bool Start() {
    started_ = true;
    in_ = std::make_unique<char[]>(kChunk);
    while (held_ < 4) {
      const long n = input_(std::span<char>(in_.get() + held_, kChunk - held_));
      if (n < 0) return false;
      if (n == 0) {
        inputEnded_ = true;
        break;
      }
      held_ += static_cast<std::size_t>(n);
    }
    if (held_ >= 2 && static_cast<unsigned char>(in_[0]) == 0x1F && static_cast<unsigned char>(in_[1]) == 0x8B) {
      // 16: a gzip wrapper only.
      if (inflateInit2(&z_, 15 + 16) != Z_OK) return false;
      inflating_ = true;
      z_.next_in = reinterpret_cast<Bytef*>(in_.get());
      z_.avail_in = static_cast<uInt>(held_);
      held_ = 0;
    }
    return true;
  }

  // Fills the buffer unless the data ends first. Corrupt data fails the
  // next call, after what came before it.
  int Inflate(std::span<char> buffer) {
    z_.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z_.avail_out = static_cast<uInt>(buffer.size());
    while (z_.avail_out > 0 && !failed_) {
      if (z_.avail_in == 0 && !inputEnded_) {
        const long n = input_(std::span<char>(in_.get(), kChunk));
        if (n < 0) {
          failed_ = true;
          break;
        }
        inputEnded_ = n == 0;
        z_.next_in = reinterpret_cast<Bytef*>(in_.get());
        z_.avail_in = static_cast<uInt>(n);
      }
      if (streamEnded_) {
        // Members may follow one another; anything else after one ends it.
        if (z_.avail_in == 0 || z_.next_in[0] != 0x1F) break;
        inflateReset(&z_);
        streamEnded_ = false;
      }
      const int status = inflate(&z_, Z_NO_FLUSH);
      if (status == Z_STREAM_END)
        streamEnded_ = true;
      else if ((status != Z_OK && status != Z_BUF_ERROR) || (z_.avail_in == 0 && inputEnded_ && z_.avail_out > 0))
        failed_ = true;  // corrupt, or cut short
    }
    const auto produced = static_cast<int>(buffer.size() - z_.avail_out);
    return produced > 0 || !failed_ ? produced : -1;
  }

  int Fail() {
    failed_ = true;
    return -1;
  }

  const GuideInput& input_;
  std::uint64_t left_;  // of the cap
  std::uint64_t handedOut_ = 0;
  std::unique_ptr<char[]> in_;
  std::size_t held_ = 0, taken_ = 0;
  z_stream z_{};
  bool started_ = false, inflating_ = false, inputEnded_ = false, streamEnded_ = false, failed_ = false,
       tooLarge_ = false;
};

// libxml2 writes some complaints (bytes not in the declared encoding) to
// stderr through its generic handler, whatever the reader's own handler;
// they are kept quiet while a guide is read on this thread.
class QuietLibxml {
 public:
  QuietLibxml() : handler_(xmlGenericError), context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, Ignore);
  }
  ~QuietLibxml() { xmlSetGenericErrorFunc(context_, handler_); }
  QuietLibxml(const QuietLibxml&) = delete;
  QuietLibxml& operator=(const QuietLibxml&) = delete;

 private:
  static void Ignore(void*, const char*, ...) {}
  xmlGenericErrorFunc handler_;
  void* context_;
};

struct ReaderDeleter {
  void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};

bool Named(xmlTextReaderPtr reader, const char* name) {
  const xmlChar* local = xmlTextReaderConstLocalName(reader);
  return local && std::strcmp(reinterpret_cast<const char*>(local), name) == 0;
}

std::string_view Value(xmlTextReaderPtr reader) {
  const xmlChar* value = xmlTextReaderConstValue(reader);
  return value ? std::string_view(reinterpret_cast<const char*>(value)) : std::string_view();
}

// What the read keeps about a wanted channel while it goes, to end the
// programmes that have no stop and to drop those that cannot be on.
struct ChannelWindow {
  std::int64_t lastStartBefore = std::numeric_limits<std::int64_t>::min();  // of all programmes before the window
  std::int64_t firstStartAfter = kNoStop;                                    // of all programmes after it
  std::int16_t firstStartAfterOffset = 0;
  std::int64_t openBefore = -1;  // the programme kept that started before the window with no stop
  std::size_t kept = 0;          // programmes kept
};

// `text` cut to at most kGuideMaxTextBytes, at the start of a character.
void CutLongText(std::string& text) {
  if (text.size() <= kGuideMaxTextBytes) return;
  std::size_t end = kGuideMaxTextBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

}  // namespace

class GuideReader {
 public:
  explicit GuideReader(const GuideRequest& request)
      : from_(request.from),
        to_(request.from + kGuideWindowSeconds),
        maxBytes_(request.maxBytes),
        language_(request.language) {
    for (const std::string& id : request.ids) wantedIds_.insert(Folded(id));
    for (const std::string& name : request.names) wantedNames_.insert(NameKey(name));
  }

  Guide Read(const GuideInput& input) {
    static std::once_flag started;
    std::call_once(started, xmlInitParser);
    const QuietLibxml quiet;
    GuideBytes bytes(input, maxBytes_);
    const std::unique_ptr<xmlTextReader, ReaderDeleter> reader(
        xmlReaderForIO(GuideBytes::Read, GuideBytes::Close, &bytes, nullptr, nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT | XML_PARSE_NOERROR |
                           XML_PARSE_NOWARNING));
    if (!reader) {
      guide_.end_ = bytes.failed() ? GuideEnd::kInputFailed : GuideEnd::kNotGuide;
      return std::move(guide_);
    }
    xmlTextReaderSetStructuredErrorHandler(reader.get(), NoteError, this);
    int status = xmlTextReaderRead(reader.get());
    while (status == 1 && !tooMany_) status = Step(reader.get());
    guide_.bytesRead_ = bytes.handedOut();
    if (tooMany_ || bytes.tooLarge()) {
      inProgramme_ = inChannel_ = false;
      guide_.end_ = GuideEnd::kTooLarge;
    } else if (status == 2 || (status < 0 && !sawRoot_ && !bytes.failed())) {
      guide_.end_ = GuideEnd::kNotGuide;
    } else if (status < 0) {
      // The programme that was being read is incomplete.
      inProgramme_ = inChannel_ = false;
      guide_.end_ = bytes.failed() ? GuideEnd::kInputFailed : GuideEnd::kBroken;
      guide_.errorLine_ = errorLine_;
    }
    Finish();
    return std::move(guide_);
  }

 private:
  static void NoteError(void* self, xmlErrorPtr error) {
    auto* reader = static_cast<GuideReader*>(self);
    if (error && error->level >= XML_ERR_ERROR && reader->errorLine_ == 0) reader->errorLine_ = error->line;
  }

  // Takes in the node the reader is on and moves on: 1 while there is
  // more, 0 at the end, -1 on an error, 2 when the document is no guide.
  int Step(xmlTextReaderPtr reader) {
    const int type = xmlTextReaderNodeType(reader);
    const int depth = xmlTextReaderDepth(reader);
    if (type == XML_READER_TYPE_ELEMENT) {
      const bool empty = xmlTextReaderIsEmptyElement(reader) == 1;
      if (depth == 0) {
        sawRoot_ = true;
        return Named(reader, "tv") ? xmlTextReaderRead(reader) : 2;
      }
      if (depth == 1) {
        if (Named(reader, "channel")) {
          StartChannel(reader);
          if (empty) EndChannel();
        } else if (Named(reader, "programme") && StartProgramme(reader)) {
          if (empty) EndProgramme();
        } else {
          // Someone else's element, or a programme not kept.
          return xmlTextReaderNext(reader);
        }
      } else if (depth == 2 && !empty && inChannel_ && Named(reader, "display-name")) {
        collecting_ = true;
        text_.clear();
      } else if (depth == 2 && !empty && inProgramme_ && Named(reader, "title")) {
        // A later title takes the place of one in a language less wanted.
        const int rank = TitleRank(reader);
        if (!titled_ || rank < titleRank_) {
          collecting_ = true;
          text_.clear();
          collectedRank_ = rank;
        }
      }
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      if (depth == 2 && collecting_) EndText();
      if (depth == 1 && inChannel_) EndChannel();
      if (depth == 1 && inProgramme_) EndProgramme();
    } else if (collecting_ && (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
                               type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE)) {
      if (text_.size() <= kGuideMaxTextBytes) text_ += Value(reader);
    }
    return xmlTextReaderRead(reader);
  }

  void EndText() {
    collecting_ = false;
    CutLongText(text_);
    const std::string_view text = Trimmed(text_);
    if (text.empty()) return;
    if (inChannel_) {
      names_.emplace_back(text);
    } else {
      titled_ = true;
      title_ = text;
      titleRank_ = collectedRank_;
    }
  }

  // How wanted a title is by its language: 0 in the language asked for
  // ("zh" takes "zh", "zh-CN" and "ZH_tw"), 1 of no language given, 2 of
  // another; all alike when no language is asked for.
  int TitleRank(xmlTextReaderPtr reader) {
    if (language_.empty()) return 1;
    std::string lang;
    while (xmlTextReaderMoveToNextAttribute(reader) == 1)
      if (Named(reader, "lang")) lang = Value(reader);
    const std::string_view primary = std::string_view(lang).substr(0, lang.find_first_of("-_"));
    const bool wanted = primary.size() == language_.size() &&
                        std::equal(primary.begin(), primary.end(), language_.begin(), [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                        });
    const int rank = wanted ? 0 : lang.empty() ? 1 : 2;
    xmlTextReaderMoveToElement(reader);
    return rank;
  }

  // ---- channels ----

  void StartChannel(xmlTextReaderPtr reader) {
    inChannel_ = true;
    channelId_.clear();
    names_.clear();
    while (xmlTextReaderMoveToNextAttribute(reader) == 1)
      if (Named(reader, "id")) channelId_ = Value(reader);
    xmlTextReaderMoveToElement(reader);
  }

  void EndChannel() {
    inChannel_ = false;
    if (Trimmed(channelId_).empty()) {
      ++guide_.skipped_;
      return;
    }
    std::optional<Guide::Channel> channel = KnownChannel(channelId_);
    if (!channel) {
      bool wanted = wantedIds_.contains(Folded(folded_, channelId_));
      for (const std::string& name : names_) wanted = wanted || wantedNames_.contains(NameKey(name));
      if (!wanted) return;
      channel = AddChannel(channelId_);
    }
    for (const std::string& name : names_) guide_.byName_.try_emplace(NameKey(name), *channel);
  }

  std::optional<Guide::Channel> KnownChannel(std::string_view id) {
    const auto found = guide_.byId_.find(Folded(folded_, id));
    if (found == guide_.byId_.end()) return std::nullopt;
    return found->second;
  }

  Guide::Channel AddChannel(std::string_view id) {
    const auto channel = static_cast<Guide::Channel>(guide_.channels_.size());
    guide_.channels_.emplace_back();
    windows_.emplace_back();
    guide_.byId_.emplace(Folded(id), channel);
    return channel;
  }

  // ---- programmes ----

  // Reads the programme's attributes; true when it is to be kept, once it
  // has a title.
  bool StartProgramme(xmlTextReaderPtr reader) {
    startText_.clear();
    stopText_.clear();
    channelId_.clear();
    while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
      if (Named(reader, "start"))
        startText_ = Value(reader);
      else if (Named(reader, "stop"))
        stopText_ = Value(reader);
      else if (Named(reader, "channel"))
        channelId_ = Value(reader);
    }
    xmlTextReaderMoveToElement(reader);
    if (channelId_.empty()) {
      ++guide_.skipped_;
      return false;
    }
    std::optional<Guide::Channel> channel = KnownChannel(channelId_);
    if (!channel && wantedIds_.contains(Folded(folded_, channelId_))) channel = AddChannel(channelId_);
    if (!channel) return false;
    const std::optional<ZonedTime> start = ParseXmltvTime(startText_);
    std::optional<ZonedTime> stop;
    if (!stopText_.empty()) stop = ParseXmltvTime(stopText_);
    if (!start || (!stopText_.empty() && (!stop || stop->time <= start->time))) {
      ++guide_.skipped_;
      return false;
    }
    return Place(*channel, *start, stop);
  }

  // Whether a programme may be on in the window; notes the starts around
  // the window that end programmes with no stop.
  bool Place(Guide::Channel channel, ZonedTime start, std::optional<ZonedTime> stop) {
    ChannelWindow& window = windows_[channel];
    pending_ = {start.time, stop ? stop->time : kNoStop, 0, 0, channel, static_cast<std::int16_t>(start.offsetMinutes),
                static_cast<std::int16_t>(stop ? stop->offsetMinutes : 0)};
    replacing_ = -1;
    if (start.time >= to_) {
      if (start.time < window.firstStartAfter) {
        window.firstStartAfter = start.time;
        window.firstStartAfterOffset = static_cast<std::int16_t>(start.offsetMinutes);
      }
      return false;
    }
    if (start.time < from_) {
      window.lastStartBefore = std::max(window.lastStartBefore, start.time);
      if (stop && stop->time <= from_) return false;
      if (!stop) {
        // Only the last such one can reach into the window.
        if (start.time < window.lastStartBefore) return false;
        replacing_ = window.openBefore;
      }
    }
    inProgramme_ = true;
    titled_ = false;
    return true;
  }

  void EndProgramme() {
    inProgramme_ = false;
    if (!titled_ || guide_.titles_.size() + title_.size() > std::numeric_limits<std::uint32_t>::max()) {
      ++guide_.skipped_;
      return;
    }
    // A title replaced stays in the block: replacing counts as keeping.
    ChannelWindow& window = windows_[pending_.channel];
    if (window.kept == kGuideMaxProgrammesPerChannel) {
      tooMany_ = true;
      return;
    }
    ++window.kept;
    pending_.title = static_cast<std::uint32_t>(guide_.titles_.size());
    pending_.titleSize = static_cast<std::uint32_t>(title_.size());
    guide_.titles_ += title_;
    if (replacing_ >= 0) {
      guide_.programmes_[static_cast<std::size_t>(replacing_)] = pending_;
      return;
    }
    if (pending_.stop == kNoStop && pending_.start < from_)
      window.openBefore = static_cast<std::int64_t>(guide_.programmes_.size());
    guide_.programmes_.push_back(pending_);
  }

  // Ends the programmes that have no stop, drops those not on in the
  // window, and sorts each channel's by start.
  void Finish() {
    std::vector<Guide::Programme>& all = guide_.programmes_;
    for (const ChannelWindow& window : windows_)
      if (window.openBefore >= 0 && all[static_cast<std::size_t>(window.openBefore)].start < window.lastStartBefore)
        all[static_cast<std::size_t>(window.openBefore)].stop = std::numeric_limits<std::int64_t>::min();
    std::sort(all.begin(), all.end(), [](const Guide::Programme& a, const Guide::Programme& b) {
      return a.channel != b.channel ? a.channel < b.channel : a.start != b.start ? a.start < b.start : a.stop < b.stop;
    });
    for (std::size_t i = 0; i < all.size(); ++i) {
      Guide::Programme& p = all[i];
      if (p.stop != kNoStop) continue;
      std::size_t next = i + 1;
      while (next < all.size() && all[next].channel == p.channel && all[next].start == p.start) ++next;
      if (next < all.size() && all[next].channel == p.channel) {
        p.stop = all[next].start;
        p.stopOffset = all[next].startOffset;
      } else if (windows_[p.channel].firstStartAfter != kNoStop) {
        p.stop = windows_[p.channel].firstStartAfter;
        p.stopOffset = windows_[p.channel].firstStartAfterOffset;
      }
    }
    std::erase_if(all, [this](const Guide::Programme& p) { return p.stop == kNoStop || p.stop <= from_; });
    all.shrink_to_fit();
    guide_.titles_.shrink_to_fit();
    for (std::size_t i = 0; i < all.size(); ++i) {
      Guide::ChannelProgrammes& range = guide_.channels_[all[i].channel];
      if (range.count++ == 0) range.first = static_cast<std::uint32_t>(i);
    }
  }

  const GuideTime from_, to_;
  const std::uint64_t maxBytes_;
  const std::string language_;
  bool tooMany_ = false;  // a channel has as many programmes as are kept
  absl::flat_hash_set<std::string> wantedIds_, wantedNames_;  // folded
  Guide guide_;
  std::vector<ChannelWindow> windows_;  // by channel
  int errorLine_ = 0;
  bool sawRoot_ = false;

  // The entry being read.
  bool inChannel_ = false, inProgramme_ = false, collecting_ = false, titled_ = false;
  int titleRank_ = 0, collectedRank_ = 0;
  std::string channelId_, startText_, stopText_, text_, title_, folded_;
  std::vector<std::string> names_;
  Guide::Programme pending_{};
  std::int64_t replacing_ = -1;
};

Guide ReadGuide(const GuideInput& input, const GuideRequest& request) { return GuideReader(request).Read(input); }

Guide ReadGuideBytes(std::string_view bytes, const GuideRequest& request) {
  return ReadGuide(
      [&bytes](std::span<char> buffer) {
        const std::size_t n = std::min(buffer.size(), bytes.size());
        std::memcpy(buffer.data(), bytes.data(), n);
        bytes.remove_prefix(n);
        return static_cast<long>(n);
      },
      request);
}

// ---- looking up ----

GuideProgramme ShiftedBy(GuideProgramme programme, std::int32_t minutes) {
  programme.start.time += std::int64_t{minutes} * 60;
  programme.stop.time += std::int64_t{minutes} * 60;
  return programme;
}

std::optional<Guide::Channel> Guide::FindChannel(std::string_view tvgId, std::string_view tvgName,
                                                 std::string_view name) const {
  std::string folded;
  if (const auto found = byId_.find(Folded(folded, tvgId)); !tvgId.empty() && found != byId_.end())
    return found->second;
  for (std::string_view each : {tvgName, name})
    if (const auto found = byName_.find(NameKey(each)); !each.empty() && found != byName_.end())
      return found->second;
  return std::nullopt;
}

std::span<const Guide::Programme> Guide::ProgrammesOf(Channel channel) const {
  if (channel >= channels_.size()) return {};
  return std::span(programmes_).subspan(channels_[channel].first, channels_[channel].count);
}

GuideProgramme Guide::Shown(const Programme& p) const {
  return {std::string_view(titles_).substr(p.title, p.titleSize), {p.start, p.startOffset}, {p.stop, p.stopOffset}};
}

std::optional<GuideProgramme> Guide::ProgrammeAt(Channel channel, GuideTime time) const {
  const std::span<const Programme> programmes = ProgrammesOf(channel);
  auto after = std::upper_bound(programmes.begin(), programmes.end(), time,
                                [](GuideTime t, const Programme& p) { return t < p.start; });
  while (after != programmes.begin())
    if (const Programme& p = *--after; p.stop > time) return Shown(p);
  return std::nullopt;
}

std::optional<GuideProgramme> Guide::ProgrammeAfter(Channel channel, GuideTime time) const {
  const std::span<const Programme> programmes = ProgrammesOf(channel);
  const auto after = std::upper_bound(programmes.begin(), programmes.end(), time,
                                      [](GuideTime t, const Programme& p) { return t < p.start; });
  if (after == programmes.end()) return std::nullopt;
  return Shown(*after);
}

std::size_t Guide::keptBytes() const {
  return programmes_.capacity() * sizeof(Programme) + titles_.capacity() + channels_.capacity() * sizeof(ChannelProgrammes) +
         (byId_.capacity() + byName_.capacity()) * (sizeof(std::string) + sizeof(Channel));
}

std::optional<GuideTime> Guide::NextChange(GuideTime time) const {
  std::optional<GuideTime> next;
  for (const Programme& p : programmes_) {
    const std::int64_t change = p.start > time ? p.start : p.stop;
    if (change > time && (!next || change < *next)) next = change;
  }
  return next;
}
