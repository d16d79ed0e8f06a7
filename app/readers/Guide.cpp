/*
 * Reads XMLTV programme guides as a stream through libxml2's text reader, inflating gzip on the
 * way, and hands each channel and programme, once read whole, to a GuideSink. GuideWindow is the
 * sink that keeps only wanted channels and the programmes on in one time span, packed into Guide's
 * flat arrays. For each programme the sink is asked WantsChannel, then WantsProgramme, then given
 * Programme, and Finish is called once at the end. Guide then answers lookups by channel id or
 * name and by time.
 */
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

// Marks a programme with no stop. As the largest time it sorts after every real stop, and Finish
// drops any programme still holding it.
constexpr std::int64_t kNoStop = std::numeric_limits<std::int64_t>::max();

// ---- texts ----

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` in `out`, ASCII letters lowered; `out` is reused, so a lookup per
// programme costs no allocation.
const std::string& Folded(std::string& out, std::string_view text) {
  // The result aliases `out`, so the next call with the same buffer overwrites it.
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
  // Case folding covers every script. The loop then strips quality marks from the end one word at
  // a time: "CCTV-1 HD" becomes "cctv-1", "news 4k hd" becomes "news", and "cctv-1+1 hd" keeps its
  // "+1".
  std::string key = CaseFolded(Trimmed(name));
  for (;;) {
    const std::size_t space = key.find_last_of(" \t");
    if (space == std::string::npos) return key;
    const std::string_view last = std::string_view(key).substr(space + 1);
    if (last != "hd" && last != "fhd" && last != "uhd" && last != "4k" && last != "sd") return key;
    // Spaces and tabs before the mark go too. A key made only of a mark, such as "hd", has no
    // space and is kept as it is.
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
  // On failure `value` holds whatever digits were read before the bad one, so callers must check
  // the result.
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
  // Hour 24 and second 60 are refused, and `date.ok()` refuses days that do not exist, such as the
  // 31st of a 30-day month.
  if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  const sys_seconds local = sys_days(date) + hours(h) + minutes(mi) + seconds(s);
  // Local time minus the offset gives UTC: 12:00 at +0800 (480 minutes) comes out as 04:00 UTC.
  return (local - minutes(offsetMinutes)).time_since_epoch().count();
}

// "+hhmm", "+hh:mm" or "+hh" (or "-"), the whole of `text`.
std::optional<int> SignedOffset(std::string_view text) {
  // "+08" gives 480, "+0830" and "+08:30" give 510, and "-05" gives -300. Anything left over that
  // is not exactly two digits fails, as does an hour above 18.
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
  // The date is required, and the time may be given down to hours, minutes or seconds. That makes
  // 8, 10, 12 or 14 digits, and an odd count such as 9 is refused.
  if (digits < 8 || digits > 14 || digits % 2 != 0) return std::nullopt;
  int part[6] = {0, 1, 1, 0, 0, 0};
  // The digits were already checked, so the results of these Digits calls need no check. Parts not
  // given keep their defaults: month and day 1, time 0.
  Digits(text, 0, 4, part[0]);
  // Month, day, hour, minute and second sit two digits apart from position 4. With 14 digits i
  // runs 1 to 5 (positions 4, 6, 8, 10, 12); with 8 it stops after the day.
  for (std::size_t i = 1; 4 + 2 * i <= digits; ++i) Digits(text, 2 + 2 * i, 2, part[i]);
  const std::string_view zone = Trimmed(text.substr(digits));
  std::optional<int> offset = 0;
  // No zone, or Z, UTC or GMT in any case, means UTC. Any other text must be a signed offset, or
  // the whole time fails.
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
  // Position 16 is just past the minutes. Seconds are optional, and a fraction after them is
  // skipped and not kept; a separator with no digits after it fails.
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
  // A zone is required: an empty rest is shorter than the three characters SignedOffset needs, so
  // a time with no Z and no offset fails.
  const std::optional<int> offset = zone == "Z" || zone == "z" ? std::optional<int>(0) : SignedOffset(zone);
  if (!offset) return std::nullopt;
  const std::optional<GuideTime> time = UtcSeconds(y, mo, d, h, mi, s, *offset);
  if (!time) return std::nullopt;
  return ZonedTime{*time, *offset};
}

std::string IsoTimeText(ZonedTime time) {
  // Written in the time's own zone: a UTC time of 04:00 with offset 480 prints as 12:00 followed
  // by "+08:00".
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
  // An id is matched as an id and the names as names, each only when given. A display name equal
  // to the tvg-name is not added twice.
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
    // The cap counts bytes handed to libxml2, which are the inflated bytes when the guide is
    // compressed. Once it is used up, the next call marks the read too large and fails it.
    if (bytes.left_ == 0 && !bytes.failed_) {
      bytes.tooLarge_ = true;
      return bytes.Fail();
    }
    // A read never asks for more than is left. With 100 bytes left and a 4096-byte buffer, 100 are
    // handed out and the call after that fails.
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
    // The first call reads ahead to decide between plain and gzip bytes, and that read-ahead is
    // set up only once.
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
    // `held_` and `taken_` count what Start read ahead; that prefix goes out before any new input.
    std::memcpy(buffer.data(), in_.get() + taken_, filled);
    taken_ += filled;
    held_ -= filled;
    while (filled < buffer.size() && !inputEnded_) {
      const long n = input_(buffer.subspan(filled));
      if (n < 0) {
        failed_ = true;
        break;
      }
      // A read of 0 means the input has ended, and the input is not asked again after that.
      inputEnded_ = n == 0;
      filled += static_cast<std::size_t>(n);
    }
    // Bytes read before a failure still go out. The failure shows as -1 on the next call, through
    // `failed_` in Read; a call with nothing at the plain end of input returns 0, which libxml2
    // takes as the end.
    return filled > 0 || !failed_ ? static_cast<int>(filled) : -1;
  }

  // Reads until there are four bytes to look at, or the end: gzip's magic
  // number, and what libxml2 tells the encoding from in its first read.
  bool Start() {
    started_ = true;
    in_ = std::make_unique<char[]>(kChunk);
    // A short read stops the loop only at the end of input or on failure. An input of fewer than
    // four bytes is still handed on as it is.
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
      // From here Inflate serves every read. The read-ahead bytes become zlib's input, and `held_`
      // is reset so Fill's prefix is never used.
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
    // Fills the whole buffer where possible, feeding zlib a new chunk of input whenever it has
    // none left.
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
        // Another member starting with gzip's first byte restarts the stream on the same input.
        // Any other trailing bytes end the data without a failure.
        inflateReset(&z_);
        streamEnded_ = false;
      }
      const int status = inflate(&z_, Z_NO_FLUSH);
      // Z_BUF_ERROR only means zlib could make no progress this time. Input that ends while zlib
      // still has room to write means the data was cut short.
      if (status == Z_STREAM_END)
        streamEnded_ = true;
      else if ((status != Z_OK && status != Z_BUF_ERROR) || (z_.avail_in == 0 && inputEnded_ && z_.avail_out > 0))
        failed_ = true;  // corrupt, or cut short
    }
    const auto produced = static_cast<int>(buffer.size() - z_.avail_out);
    // As in Fill, output before a failure is returned first and the failure follows on the next
    // call.
    return produced > 0 || !failed_ ? produced : -1;
  }

  int Fail() {
    failed_ = true;
    return -1;
  }

  // Held by reference: the caller's input must outlive the reader.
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
  // The handler and context in place are saved and restored on destruction, so any earlier setting
  // comes back after the read.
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

// `text` cut to at most kGuideMaxTextBytes, at the start of a character.
void CutLongText(std::string& text) {
  if (text.size() <= kGuideMaxTextBytes) return;
  std::size_t end = kGuideMaxTextBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

// Walks every attribute, so the last attribute of that name wins. It then moves the reader back to
// the element, because the calls that follow (reading on, skipping the subtree) act on the node
// the reader is on.
std::string AttributeOf(xmlTextReaderPtr reader, const char* name) {
  std::string value;
  while (xmlTextReaderMoveToNextAttribute(reader) == 1)
    if (Named(reader, name)) value = Value(reader);
  xmlTextReaderMoveToElement(reader);
  return value;
}

// A text of which a guide may give several, and how wanted the one kept
// is: the lower the rank, the more.
struct RankedText {
  // Greater than any rank LanguageRank gives (0 to 2), so any text beats having none; a title
  // still at this rank means the programme had no title.
  static constexpr int kNone = 3;
  std::string text;
  int rank = kNone;
};

// Walks a guide's elements and hands each entry, once read whole, to a
// sink: an entry the document breaks off in is never handed on.
class GuideWalker {
 public:
  GuideWalker(GuideSink& sink, std::string_view language) : sink_(sink), language_(language) {}

  GuideReadEnd Read(const GuideInput& input, std::uint64_t maxBytes) {
    static std::once_flag started;
    // libxml2 is set up once per process, whichever thread reads the first guide.
    std::call_once(started, xmlInitParser);
    const QuietLibxml quiet;
    GuideBytes bytes(input, maxBytes);
    // XML_PARSE_NONET keeps the parser from fetching anything from the network. Errors and
    // warnings are not printed, and NoteError still records where the first error was.
    const std::unique_ptr<xmlTextReader, ReaderDeleter> reader(
        xmlReaderForIO(GuideBytes::Read, GuideBytes::Close, &bytes, nullptr, nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT | XML_PARSE_NOERROR |
                           XML_PARSE_NOWARNING));
    GuideReadEnd read;
    if (!reader) {
      // No reader means libxml2 found nothing to parse. That is failed input when the bytes
      // failed, and otherwise no guide.
      read.end = bytes.failed() ? GuideEnd::kInputFailed : GuideEnd::kNotGuide;
      return read;
    }
    xmlTextReaderSetStructuredErrorHandler(reader.get(), NoteError, this);
    // Step keeps the reader moving, and a sink that refuses a programme sets `stopped_`, which
    // ends the loop.
    int status = xmlTextReaderRead(reader.get());
    while (status == 1 && !stopped_) status = Step(reader.get());
    read.bytesRead = bytes.handedOut();
    read.skipped = skipped_;
    // A stop by the sink and the byte cap both read as too large. A document whose root is not
    // `tv`, or one that breaks before any root while its input is fine, is no guide. Any other
    // error is a broken document or failed input. A status of 0 leaves `read.end` as the struct
    // sets it.
    if (stopped_ || bytes.tooLarge()) {
      read.end = GuideEnd::kTooLarge;
    } else if (status == 2 || (status < 0 && !sawRoot_ && !bytes.failed())) {
      read.end = GuideEnd::kNotGuide;
    } else if (status < 0) {
      read.end = bytes.failed() ? GuideEnd::kInputFailed : GuideEnd::kBroken;
      read.errorLine = errorLine_;
    }
    return read;
  }

 private:
  // What the text being collected is for.
  enum class Collecting { kNothing, kName, kCategory, kRanked };

  static void NoteError(void* self, xmlErrorPtr error) {
    auto* walker = static_cast<GuideWalker*>(self);
    // Only the first error, and only at error level or above, gives the line that is reported.
    if (error && error->level >= XML_ERR_ERROR && walker->errorLine_ == 0) walker->errorLine_ = error->line;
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
        // Only a `tv` root is read into. Anything else stops the walk with 2.
        return Named(reader, "tv") ? xmlTextReaderRead(reader) : 2;
      }
      if (depth == 1) {
        // An empty channel or programme element gets no end element, so it is ended at once; a
        // programme with no title is then counted as skipped. Unknown elements and unwanted
        // programmes are passed over whole with xmlTextReaderNext, which is what keeps reading a
        // large guide cheap.
        if (Named(reader, "channel")) {
          StartChannel(reader);
          if (empty) EndChannel();
        } else if (Named(reader, "programme") && StartProgramme(reader)) {
          if (empty) EndProgramme();
        } else {
          // Someone else's element, or a programme not wanted.
          return xmlTextReaderNext(reader);
        }
      } else if (depth == 2 && inChannel_) {
        // Text is collected only under a channel being read, and programmes' details only under a
        // programme that was wanted.
        if (!empty && Named(reader, "display-name")) Collect(Collecting::kName, depth);
      } else if (depth == 2 && inProgramme_) {
        StartDetail(reader, depth, empty);
      } else if (depth == 3 && inRating_ && !empty && Named(reader, "value")) {
        // Only the first `value` in a `rating` is kept: its rank of 1 beats kNone, and a later 1
        // does not beat it.
        CollectRanked(rating_, 1, depth);
      }
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      // Text ends at the end element of the same depth it began at, so text in nested elements is
      // part of it.
      if (collecting_ != Collecting::kNothing && depth == collectingDepth_) EndText();
      // Leaving any programme detail ends a rating.
      if (depth == 2) inRating_ = false;
      if (depth == 1 && inChannel_) EndChannel();
      if (depth == 1 && inProgramme_) EndProgramme();
    } else if (collecting_ != Collecting::kNothing &&
               (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
                type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE)) {
      // Appending stops once past the cap; EndText trims the excess at a character boundary.
      if (text_.size() <= kGuideMaxTextBytes) text_ += Value(reader);
    }
    return xmlTextReaderRead(reader);
  }

  void Collect(Collecting what, int depth) {
    collecting_ = what;
    collectingDepth_ = depth;
    text_.clear();
  }

  // Collects a text unless one more wanted is kept already.
  void CollectRanked(RankedText& kept, int rank, int depth) {
    // The rank must be strictly better, so the first text of each rank is the one kept. A `zh`
    // title replaces an earlier title with no language, but a later title with no language does
    // not replace it.
    if (rank >= kept.rank) return;
    Collect(Collecting::kRanked, depth);
    target_ = &kept;
    rank_ = rank;
  }

  void EndText() {
    const Collecting what = collecting_;
    collecting_ = Collecting::kNothing;
    CutLongText(text_);
    const std::string_view text = Trimmed(text_);
    // Texts that are only white space count as absent, so a blank title leaves the programme
    // without one.
    if (text.empty()) return;
    switch (what) {
      case Collecting::kName:
        names_.emplace_back(text);
        break;
      case Collecting::kCategory:
        // Those in the most wanted language, each once.
        if (rank_ < categoryRank_) {
          // A category in a better-ranked language drops the ones kept so far; each text within
          // that rank is kept once.
          categories_.clear();
          categoryRank_ = rank_;
        }
        if (rank_ == categoryRank_ && std::find(categories_.begin(), categories_.end(), text) == categories_.end())
          categories_.emplace_back(text);
        break;
      case Collecting::kRanked:
        target_->text = text;
        target_->rank = rank_;
        break;
      case Collecting::kNothing:
        break;
    }
  }

  // How wanted a text is by its language: 0 in the language asked for
  // ("zh" takes "zh", "zh-CN" and "ZH_tw"), 1 of no language given, 2 of
  // another; all alike when no language is asked for.
  int LanguageRank(xmlTextReaderPtr reader) const {
    // With no language asked for, every text ranks 1, so the first of each kind is kept.
    if (language_.empty()) return 1;
    const std::string lang = AttributeOf(reader, "lang");
    // The primary tag is what comes before the first '-' or '_'. A missing `lang` gives an empty
    // tag, which matches no language and ranks 1.
    const std::string_view primary = std::string_view(lang).substr(0, lang.find_first_of("-_"));
    if (EqualsNoCase(primary, language_)) return 0;
    return lang.empty() ? 1 : 2;
  }

  // ---- channels ----

  void StartChannel(xmlTextReaderPtr reader) {
    inChannel_ = true;
    channelId_ = AttributeOf(reader, "id");
    names_.clear();
  }

  void EndChannel() {
    inChannel_ = false;
    // A channel whose id is blank after trimming is counted as skipped and never given to the
    // sink.
    if (Trimmed(channelId_).empty())
      ++skipped_;
    else
      sink_.Channel(channelId_, names_);
  }

  // ---- programmes ----

  // Reads the programme's attributes; true when it is wanted, to be handed
  // on once it has a title.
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
    // A programme with no channel is counted as skipped. One the sink does not want, here or after
    // its times are read, is passed over without counting.
    if (channelId_.empty()) {
      ++skipped_;
      return false;
    }
    if (!sink_.WantsChannel(channelId_)) return false;
    const std::optional<ZonedTime> start = ParseXmltvTime(startText_);
    std::optional<ZonedTime> stop;
    if (!stopText_.empty()) stop = ParseXmltvTime(stopText_);
    // A start that does not read, or a stop that is given but does not read or is not after the
    // start, makes the programme skipped. A missing stop is allowed; GuideWindow supplies one.
    if (!start || (!stopText_.empty() && (!stop || stop->time <= start->time))) {
      ++skipped_;
      return false;
    }
    if (!sink_.WantsProgramme(channelId_, *start, stop)) return false;
    start_ = *start;
    stop_ = stop;
    // Every detail is reset only once the programme is taken, since anything refused before this
    // point is skipped whole.
    for (RankedText* text : {&title_, &subTitle_, &description_, &episodeXmltvNs_, &episodeOnScreen_, &rating_})
      *text = RankedText();
    categories_.clear();
    categoryRank_ = RankedText::kNone;
    icon_.clear();
    isNew_ = previouslyShown_ = inRating_ = false;
    inProgramme_ = true;
    return true;
  }

  // An element within a programme.
  void StartDetail(xmlTextReaderPtr reader, int depth, bool empty) {
    if (Named(reader, "new")) {
      isNew_ = true;
    } else if (Named(reader, "previously-shown")) {
      previouslyShown_ = true;
    } else if (Named(reader, "icon")) {
      // Only the first icon with a `src` is kept.
      if (icon_.empty()) icon_ = Trimmed(AttributeOf(reader, "src"));
    } else if (empty) {
      // Flags and icons count even when empty; an empty title, description or other text element
      // has no text to collect.
      return;
    } else if (Named(reader, "title")) {
      CollectRanked(title_, LanguageRank(reader), depth);
    } else if (Named(reader, "sub-title")) {
      CollectRanked(subTitle_, LanguageRank(reader), depth);
    } else if (Named(reader, "desc")) {
      CollectRanked(description_, LanguageRank(reader), depth);
    } else if (Named(reader, "category")) {
      rank_ = LanguageRank(reader);
      // Collection runs only when the category is in the best language seen so far; EndText makes
      // the final choice.
      if (rank_ <= categoryRank_) Collect(Collecting::kCategory, depth);
    } else if (Named(reader, "episode-num")) {
      // The first of each system; one of no system is on-screen.
      const std::string system = AttributeOf(reader, "system");
      // Numbers in any other system are ignored.
      if (system == "xmltv_ns")
        CollectRanked(episodeXmltvNs_, 1, depth);
      else if (system.empty() || system == "onscreen")
        CollectRanked(episodeOnScreen_, 1, depth);
    } else if (Named(reader, "rating")) {
      inRating_ = true;
    }
  }

  void EndProgramme() {
    inProgramme_ = false;
    // A programme with no title is counted as skipped and never given to the sink.
    if (title_.rank == RankedText::kNone) {
      ++skipped_;
      return;
    }
    const GuideProgrammeEntry entry{channelId_,    start_,         stop_,           title_.text,
                                    subTitle_.text, description_.text, categories_, episodeXmltvNs_.text,
                                    episodeOnScreen_.text, icon_,  rating_.text,    isNew_,
                                    previouslyShown_};
    // A sink that refuses a programme ends the whole read.
    if (!sink_.Programme(entry)) stopped_ = true;
  }

  GuideSink& sink_;
  const std::string language_;
  // Counts channels and programmes dropped as unusable, not those the sink did not want.
  std::size_t skipped_ = 0;
  int errorLine_ = 0;
  bool sawRoot_ = false, stopped_ = false;

  // The entry being read.
  bool inChannel_ = false, inProgramme_ = false, inRating_ = false;
  // Holds the current channel's id or the current programme's channel, whichever is being read.
  std::string channelId_, startText_, stopText_;
  std::vector<std::string> names_;
  ZonedTime start_;
  std::optional<ZonedTime> stop_;
  RankedText title_, subTitle_, description_, episodeXmltvNs_, episodeOnScreen_, rating_;
  std::vector<std::string> categories_;
  int categoryRank_ = RankedText::kNone;
  std::string icon_;
  bool isNew_ = false, previouslyShown_ = false;

  // The text being collected.
  Collecting collecting_ = Collecting::kNothing;
  // Holds the rank of the text being collected, for CollectRanked and for categories alike.
  int collectingDepth_ = 0, rank_ = 0;
  RankedText* target_ = nullptr;
  std::string text_;
};

}  // namespace

GuideReadEnd ReadGuideEntries(const GuideInput& input, GuideSink& sink, std::string_view language,
                              std::uint64_t maxBytes) {
  // A new walker is made for each read, so no state carries over from one guide to the next.
  return GuideWalker(sink, language).Read(input, maxBytes);
}

// ---- the window a channel list shows ----

GuideWindow::GuideWindow(const GuideRequest& request) : from_(request.from), to_(request.from + request.seconds) {
  // Ids are matched by ASCII folding alone, while names go through NameKey, so "CCTV-1 HD" in a
  // request matches "cctv-1" in the guide.
  for (const std::string& id : request.ids) wantedIds_.insert(Folded(id));
  for (const std::string& name : request.names) wantedNames_.insert(NameKey(name));
}

void GuideWindow::Channel(std::string_view id, std::span<const std::string> names) {
  // A channel may be known already: WantsChannel adds one by id when its programmes come before
  // its channel element.
  std::optional<Guide::Channel> channel = KnownChannel(id);
  if (!channel) {
    bool wanted = wantedIds_.contains(Folded(folded_, id));
    for (const std::string& name : names) wanted = wanted || wantedNames_.contains(NameKey(name));
    if (!wanted) return;
    channel = AddChannel(id);
  }
  // try_emplace lets the first channel to claim a name keep it.
  for (const std::string& name : names) guide_.byName_.try_emplace(NameKey(name), *channel);
}

std::optional<Guide::Channel> GuideWindow::KnownChannel(std::string_view id) {
  // Looked up under the folded id, in the reused buffer.
  const auto found = guide_.byId_.find(Folded(folded_, id));
  if (found == guide_.byId_.end()) return std::nullopt;
  return found->second;
}

Guide::Channel GuideWindow::AddChannel(std::string_view id) {
  // A channel is its index into `channels_`, `ids_` and `windows_`, which grow together; Finish
  // and the lookups rely on the three staying in step.
  const auto channel = static_cast<Guide::Channel>(guide_.channels_.size());
  guide_.channels_.emplace_back();
  guide_.ids_.emplace_back(id);
  windows_.emplace_back();
  guide_.byId_.emplace(Folded(id), channel);
  return channel;
}

bool GuideWindow::WantsChannel(std::string_view id) {
  std::optional<Guide::Channel> channel = KnownChannel(id);
  // A programme carries only its channel's id, so a channel wanted only by name is found here only
  // if its channel element came first.
  if (!channel && wantedIds_.contains(Folded(folded_, id))) channel = AddChannel(id);
  if (!channel) return false;
  channel_ = *channel;
  return true;
}

// Whether a programme may be on in the window; notes the starts around
// the window that end programmes with no stop.
bool GuideWindow::WantsProgramme(std::string_view, ZonedTime start, std::optional<ZonedTime> stop) {
  ChannelWindow& window = windows_[channel_];
  // Later calls act on the channel chosen by the last WantsChannel.
  pending_ = {start.time, stop ? stop->time : kNoStop, 0, 0, channel_, static_cast<std::int16_t>(start.offsetMinutes),
              static_cast<std::int16_t>(stop ? stop->offsetMinutes : 0)};
  replacing_ = -1;
  // A programme starting at or after the end of the span is not kept. The earliest such start is
  // noted for each channel, to serve as the stop of the last open-ended programme in the span.
  if (start.time >= to_) {
    if (start.time < window.firstStartAfter) {
      window.firstStartAfter = start.time;
      window.firstStartAfterOffset = static_cast<std::int16_t>(start.offsetMinutes);
    }
    return false;
  }
  // A programme starting before the span is kept only if it may reach into it: one whose stop is
  // at or before `from_` is dropped.
  if (start.time < from_) {
    window.lastStartBefore = std::max(window.lastStartBefore, start.time);
    if (stop && stop->time <= from_) return false;
    if (!stop) {
      // Only the last such one can reach into the window.
      if (start.time < window.lastStartBefore) return false;
      // An open-ended programme before the span ends at the next start. So only the newest one
      // matters, and it takes over the slot of any kept earlier: with the span starting at 10:00,
      // one starting at 09:00 replaces one kept from 08:00.
      replacing_ = window.openBefore;
    }
  }
  return true;
}

bool GuideWindow::Programme(const GuideProgrammeEntry& programme) {
  // Titles are found by 32-bit offsets into one string. A title that would push it past 2^32 bytes
  // is counted as skipped, and the read goes on.
  if (guide_.titles_.size() + programme.title.size() > std::numeric_limits<std::uint32_t>::max()) {
    ++guide_.skipped_;
    return true;
  }
  // A title replaced stays in the block: replacing counts as keeping.
  ChannelWindow& window = windows_[pending_.channel];
  // Reaching the per-channel cap stops the whole read, which then ends as too large.
  if (window.kept == kGuideMaxProgrammesPerChannel) return false;
  ++window.kept;
  pending_.title = static_cast<std::uint32_t>(guide_.titles_.size());
  pending_.titleSize = static_cast<std::uint32_t>(programme.title.size());
  guide_.titles_ += programme.title;
  // The replaced title's bytes stay in `titles_`; only its programme entry is overwritten.
  if (replacing_ >= 0) {
    guide_.programmes_[static_cast<std::size_t>(replacing_)] = pending_;
    return true;
  }
  if (pending_.stop == kNoStop && pending_.start < from_)
    window.openBefore = static_cast<std::int64_t>(guide_.programmes_.size());
  // `openBefore` is an index into the unsorted list, valid only until Finish sorts it.
  guide_.programmes_.push_back(pending_);
  return true;
}

// Ends the programmes that have no stop, drops those not on in the
// window, and sorts each channel's by start.
Guide GuideWindow::Finish(const GuideReadEnd& end) {
  // Must be called once, after the read; it moves the guide out of the window.
  guide_.end_ = end.end;
  guide_.errorLine_ = end.errorLine;
  guide_.bytesRead_ = end.bytesRead;
  guide_.skipped_ += end.skipped;
  std::vector<Guide::Programme>& all = guide_.programmes_;
  // Runs before the sort, while `openBefore` indices still hold. An open-ended programme with a
  // later start before the span ends before the span, so it gets the lowest stop and is erased
  // below.
  for (const ChannelWindow& window : windows_)
    if (window.openBefore >= 0 && all[static_cast<std::size_t>(window.openBefore)].start < window.lastStartBefore)
      all[static_cast<std::size_t>(window.openBefore)].stop = std::numeric_limits<std::int64_t>::min();
  // Each channel's programmes become a run sorted by start. At an equal start a real stop sorts
  // before kNoStop.
  std::sort(all.begin(), all.end(), [](const Guide::Programme& a, const Guide::Programme& b) {
    return a.channel != b.channel ? a.channel < b.channel : a.start != b.start ? a.start < b.start : a.stop < b.stop;
  });
  for (std::size_t i = 0; i < all.size(); ++i) {
    Guide::Programme& p = all[i];
    if (p.stop != kNoStop) continue;
    // Other programmes with the same start are passed over, so an open-ended one ends at the next
    // distinct start.
    std::size_t next = i + 1;
    while (next < all.size() && all[next].channel == p.channel && all[next].start == p.start) ++next;
    // With programmes at 10:00 (no stop) and 10:30 on one channel, the first gets a stop of 10:30
    // and the stop's offset comes from the 10:30 start.
    if (next < all.size() && all[next].channel == p.channel) {
      p.stop = all[next].start;
      p.stopOffset = all[next].startOffset;
    } else if (windows_[p.channel].firstStartAfter != kNoStop) {
      // The last open-ended programme in the span ends at the first start after it, when one was
      // seen.
      p.stop = windows_[p.channel].firstStartAfter;
      p.stopOffset = windows_[p.channel].firstStartAfterOffset;
    }
  }
  // Programmes still open-ended, and those that end at or before the span, are dropped.
  std::erase_if(all, [this](const Guide::Programme& p) { return p.stop == kNoStop || p.stop <= from_; });
  all.shrink_to_fit();
  guide_.titles_.shrink_to_fit();
  for (std::size_t i = 0; i < all.size(); ++i) {
    Guide::ChannelProgrammes& range = guide_.channels_[all[i].channel];
    // Each channel's programmes are contiguous after the sort. The first one met gives the run's
    // start, and `count` counts the run.
    if (range.count++ == 0) range.first = static_cast<std::uint32_t>(i);
  }
  // The window is spent after this; calling Finish again would act on a moved-from guide.
  return std::move(guide_);
}

Guide ReadGuide(const GuideInput& input, const GuideRequest& request) {
  GuideWindow window(request);
  const GuideReadEnd end = ReadGuideEntries(input, window, request.language, request.maxBytes);
  return window.Finish(end);
}

GuideInput GuideBytesInput(std::string_view bytes) {
  // The view is captured, so `bytes` must outlive the input. Each call hands out up to a buffer's
  // worth and returns 0 once all has gone.
  return [bytes](std::span<char> buffer) mutable {
    const std::size_t n = std::min(buffer.size(), bytes.size());
    std::memcpy(buffer.data(), bytes.data(), n);
    bytes.remove_prefix(n);
    return static_cast<long>(n);
  };
}

Guide ReadGuideBytes(std::string_view bytes, const GuideRequest& request) {
  return ReadGuide(GuideBytesInput(bytes), request);
}

// ---- looking up ----

GuideProgramme ShiftedBy(GuideProgramme programme, std::int32_t minutes) {
  // Only the times move, 60 seconds per minute (90 minutes is 5400 s); the offsets they were given
  // in stay.
  programme.start.time += std::int64_t{minutes} * 60;
  programme.stop.time += std::int64_t{minutes} * 60;
  return programme;
}

std::optional<Guide::Channel> Guide::FindChannel(std::string_view tvgId, std::string_view tvgName,
                                                 std::string_view name) const {
  std::string folded;
  // The tvg-id is tried first, then the tvg-name and then the name by NameKey. An empty one is
  // never matched.
  if (const auto found = byId_.find(Folded(folded, tvgId)); !tvgId.empty() && found != byId_.end())
    return found->second;
  for (std::string_view each : {tvgName, name})
    if (const auto found = byName_.find(NameKey(each)); !each.empty() && found != byName_.end())
      return found->second;
  return std::nullopt;
}

std::span<const Guide::Programme> Guide::ProgrammesOf(Channel channel) const {
  // A channel not in the guide has no programmes.
  if (channel >= channels_.size()) return {};
  return std::span(programmes_).subspan(channels_[channel].first, channels_[channel].count);
}

GuideProgramme Guide::Shown(const Programme& p) const {
  // The title is a view into `titles_`, valid only while this guide lives.
  return {std::string_view(titles_).substr(p.title, p.titleSize), {p.start, p.startOffset}, {p.stop, p.stopOffset}};
}

std::optional<GuideProgramme> Guide::ProgrammeAt(Channel channel, GuideTime time) const {
  const std::span<const Programme> programmes = ProgrammesOf(channel);
  // The first programme starting after `time` is found, then earlier ones are checked backwards
  // for one that has not stopped. With 10:00 to 11:00 and 11:00 to 12:00, a time of 11:00 finds
  // the second, since a stop is not part of a programme.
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
  // Strictly after: a programme starting exactly at `time` is not the next one.
  if (after == programmes.end()) return std::nullopt;
  return Shown(*after);
}

std::size_t Guide::keptBytes() const {
  // An estimate from capacities: the hash tables' keys are counted as string objects, without the
  // text the strings hold elsewhere.
  return programmes_.capacity() * sizeof(Programme) + titles_.capacity() + channels_.capacity() * sizeof(ChannelProgrammes) +
         ids_.capacity() * sizeof(std::string) +
         (byId_.capacity() + byName_.capacity()) * (sizeof(std::string) + sizeof(Channel));
}

std::optional<GuideTime> Guide::NextChange(GuideTime time) const {
  std::optional<GuideTime> next;
  for (const Programme& p : programmes_) {
    // For each programme, a start still to come is its next change and otherwise its stop. The
    // earliest change strictly after `time` wins, and with no such change the result is empty.
    const std::int64_t change = p.start > time ? p.start : p.stop;
    if (change > time && (!next || change < *next)) next = change;
  }
  return next;
}
