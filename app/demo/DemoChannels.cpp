/*
 * Keeps the demo channels in one table built on first use, and derives from it each channel's
 * stream, logo and guide paths and a playlist text that names them all. Each path is made from the
 * channel's id, and the stream path also from its stream kind, so changing an id moves all three.
 */
#include "app/demo/DemoChannels.h"

namespace {

using Stream = DemoChannel::Stream;

// Ids run from 100 to 110 in table order. Each channel lists four programmes, and 108 is the one
// whose stream is dead.
const std::vector<DemoChannel>& Channels() {
  static const std::vector<DemoChannel> channels = {
      {100, "新闻", "CCTV-13 新闻", "zh", Stream::kHls, "13", 0xC62828,
       {{"新闻直播间", "整点新闻", "国内外最新消息，现场连线各地记者。", "新闻"},
        {"朝闻天下", "早间新闻", "清晨的新闻、天气与交通。", "新闻"},
        {"新闻1+1", "热点解读", "主持人与专家一起解读当天的热点。", "时事"},
        {"世界周刊", "一周回顾", "回顾一周的国际大事。", "新闻"}}},
      {101, "新闻", "قناة الجزيرة", "ar", Stream::kHls, "الجزيرة", 0xD08A10,
       {{"نشرة الأخبار", "أخبار الساعة", "آخر الأخبار من حول العالم.", "أخبار"},
        {"ما وراء الخبر", "تحليل", "حوار مع ضيوف حول قضية اليوم.", "حوار"},
        {"الاقتصاد والناس", "الأسواق", "تقرير عن الأسواق وحياة الناس.", "اقتصاد"},
        {"طريق الحرير", "الحلقة الأولى", "رحلة على طريق الحرير القديم.", "وثائقي"}}},
      {102, "新闻", "Первый канал", "ru", Stream::kTransportStream, "1", 0x1565C0,
       {{"Новости", "Выпуск в полдень", "Главные события дня.", "Новости"},
        {"Доброе утро", "Утренний эфир", "Новости, погода и гости студии.", "Развлечения"},
        {"Время", "Итоги дня", "Информационная программа.", "Новости"},
        {"Что? Где? Когда?", "Зимняя серия", "Интеллектуальная игра знатоков.", "Игра"}}},
      {103, "新闻", "NHK総合テレビ", "ja", Stream::kTwoLanguages, "NHK", 0x37474F,
       {{"ニュース7", "夜のニュース", "国内外の主なニュースをお伝えします。", "ニュース"},
        {"大河ドラマ", "第四十八回", "戦国の世を生きた人々の物語。", "ドラマ"},
        {"NHKスペシャル", "深海の謎", "深海に生きる生き物たちを追う。", "ドキュメンタリー"},
        {"きょうの料理", "冬の鍋", "体が温まる鍋料理を紹介します。", "料理"}}},
      {104, "体育", "CCTV-5 体育", "zh", Stream::kHls, "5", 0x2E7D32,
       {{"体育新闻", "今日赛况", "国内外体育赛事消息。", "体育"},
        {"足球之夜", "联赛第十五轮", "本周联赛的精彩进球与评论。", "足球"},
        {"篮球公园", "全明星周末", "球星访谈与比赛集锦。", "篮球"},
        {"棋牌乐", "围棋大师赛", "名家对局解说。", "棋类"}}},
      {105, "体育", "ช่อง 7 HD", "th", Stream::kTransportStream, "7", 0x6A1B9A,
       {{"ข่าวเช้า", "ข่าวต้นชั่วโมง", "ข่าวสารและสภาพอากาศยามเช้า", "ข่าว"},
        {"ละครหลังข่าว", "ตอนที่ 12", "เรื่องราวความรักในหมู่บ้านริมแม่น้ำ", "ละคร"},
        {"มวยไทย", "ศึกวันอาทิตย์", "ถ่ายทอดสดการชกมวยไทย", "กีฬา"},
        {"เกมโชว์", "รอบพิเศษ", "เกมตอบคำถามชิงรางวัล", "บันเทิง"}}},
      {106, "少儿", "📺 Kids TV", "en", Stream::kHls, "Kids", 0xF9A825,
       {{"Cartoon Morning", "The Little Fox", "The little fox learns to share.", "Children"},
        {"Story Time", "The Moon Boat", "A bedtime story, read aloud.", "Children"},
        {"Science Lab", "Rainbows", "Why the sky shows colours after rain.", "Education"},
        {"Sing Along", "Animal Songs", "Songs about the animals on the farm.", "Music"}}},
      {107, "综合", "KBS 한국방송", "ko", Stream::kHls, "KBS", 0x00838F,
       {{"KBS 뉴스 9", "저녁 뉴스", "오늘의 주요 뉴스를 전해 드립니다.", "뉴스"},
        {"주말 드라마", "제24회", "한 가족의 웃음과 눈물.", "드라마"},
        {"6시 내고향", "겨울 바다", "전국 곳곳의 고향 소식.", "교양"},
        {"열린 음악회", "송년 특집", "다양한 음악을 한 무대에서.", "음악"}}},
      {108, "综合", "כאן 11", "he", Stream::kDead, "11", 0x5D4037,
       {{"מבט", "מהדורת הערב", "החדשות המרכזיות של היום.", "חדשות"},
        {"תעודה", "סרט תיעודי", "סיפורה של העיר העתיקה.", "תיעודי"},
        {"פינג פונג", "פרק 3", "סדרה קומית.", "קומדיה"},
        {"ספורט", "סיכום השבוע", "סיכום אירועי הספורט.", "ספורט"}}},
      {109, "综合", "दूरदर्शन", "hi", Stream::kHls, "DD", 0xAD1457,
       {{"समाचार", "मुख्य समाचार", "देश और दुनिया की मुख्य खबरें।", "समाचार"},
        {"रामायण", "भाग 12", "प्राचीन महाकाव्य पर आधारित धारावाहिक।", "धारावाहिक"},
        {"कृषि दर्शन", "सर्दियों की खेती", "किसानों के लिए जानकारी।", "कृषि"},
        {"चित्रहार", "पुराने गीत", "हिंदी फ़िल्मों के लोकप्रिय गीत।", "संगीत"}}},
      {110, "广播", "Radio 1 音乐台", "zh", Stream::kRadio, "FM", 0x455A64,
       {{"音乐早餐", "晨间点歌", "听众点播的流行歌曲。", "音乐"},
        {"经典老歌", "八十年代", "那些年我们一起听过的歌。", "音乐"},
        {"夜色温柔", "深夜电台", "陪你度过安静的夜晚。", "音乐"},
        {"排行榜", "本周前二十", "一周流行音乐排行。", "音乐"}}},
  };
  return channels;
}

}  // namespace

// A view of the static table, valid for the whole run.
std::span<const DemoChannel> DemoChannels() { return Channels(); }

// A linear scan by id; returns null when no channel has that id.
const DemoChannel* FindDemoChannel(int id) {
  for (const DemoChannel& channel : Channels())
    if (channel.id == id) return &channel;
  return nullptr;
}

// For example, id 104 (HLS) gives live/104/index.m3u8, id 102 (transport stream) gives
// live/102.ts, and id 110 (radio) gives live/110.mp3.
std::string DemoStreamPath(const DemoChannel& channel) {
  const std::string id = std::to_string(channel.id);
  switch (channel.stream) {
    case Stream::kHls: return "live/" + id + "/index.m3u8";
    // The two-language stream differs only inside the file, so it shares the .ts path.
    case Stream::kTransportStream:
    case Stream::kTwoLanguages: return "live/" + id + ".ts";
    case Stream::kRadio: return "live/" + id + ".mp3";
    case Stream::kDead: break;
  }
  // The dead channel gets a path of its own: live/108/gone.m3u8 for id 108.
  return "live/" + id + "/gone.m3u8";
}

// For id 104 this gives logos/104.png.
std::string DemoLogoPath(const DemoChannel& channel) { return "logos/" + std::to_string(channel.id) + ".png"; }

// For id 104 this gives demo104, the tvg-id that ties the channel to its guide entries.
std::string DemoGuideId(const DemoChannel& channel) { return "demo" + std::to_string(channel.id); }

// guidePath, names and groups go into the text unescaped, so the playlist relies on them holding
// no double quote or line break.
std::string DemoPlaylist(const std::string& guidePath) {
  std::string playlist = "#EXTM3U url-tvg=\"" + guidePath + "\"\n";
  for (const DemoChannel& channel : Channels())
    playlist += "#EXTINF:-1 tvg-id=\"" + DemoGuideId(channel) + "\" tvg-logo=\"" + DemoLogoPath(channel) +
                "\" group-title=\"" + channel.group + "\"," + channel.name + "\n" + DemoStreamPath(channel) + "\n";
  // Each channel adds two lines, for example #EXTINF:-1 tvg-id="demo104" tvg-logo="logos/104.png"
  // group-title="体育",CCTV-5 体育 followed by live/104/index.m3u8.
  return playlist;
}
