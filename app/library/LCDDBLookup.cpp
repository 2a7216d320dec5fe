/*
 * Names a disc by asking a CDDB server about its table of contents and writes the entry found into
 * the disc's record. The lookup first queries for a category and disc id, then reads the entry,
 * trying the categories in turn when the query settled on none. Both stages share one conversation
 * object, which carries the deadline, the reply totals and the failure reason across reconnects.
 * Entry lines go to the reader one at a time, and its Finish must follow the last, since a disc
 * title can span several lines. Commands travel over one lasting CDDB connection or as HTTP
 * requests on a new connection each.
 */
#include "LCDDBLookup.h"

#include "LCharSet.h"
#include "LFile.h"
#include "LIPSocketTCP.h"
#include "LUserSetting.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Serves both as the list of accepted words and as the order of trial: when the query gives no
// category, the first one here that holds an entry wins.
const char* const kCategories[] = { "blues", "classical", "country", "data", "folk", "jazz",
                                    "newage", "reggae", "rock", "soundtrack", "misc" };

// Caps on single waits, which Left cuts to the time remaining. Under the default deadline of 30000
// ms the longer ones take effect only if LCDDBSetLimits raises the deadline.
constexpr unsigned kSendMs = 10000;
constexpr unsigned kHTTPSendMs = 180000;
constexpr unsigned kConnectMs = 240000;
constexpr unsigned kHTTPQueryConnectMs = 30000;
constexpr unsigned kReceiveMs = 60000;
constexpr size_t kLineChunkBytes = 48;
// A disc title longer than this is no title: the rest of its lines is
// dropped as it arrives.
constexpr size_t kMaxDiscTitleBytes = 4 * kCDDBTextChars;

LCDDBLimits gLimits;
// Follows the cmd parameter in the request's address, hence the leading '&'. Its proto=6 does in
// HTTP what the "proto 6" command does over TCP.
const char* const kHello = "&hello=anonymous+localhost+Vorn+3.70&proto=6";

unsigned short PortSetting(const char* name, unsigned short fallback)
{
    char value[kSettingValueBytes];
    _LUserSettingGetString("Settings", name, "", value);
    // Text without leading digits parses as 0 and so, like 70000, falls outside the port range and
    // yields the fallback.
    const long port = std::strtol(value, nullptr, 10);
    return port >= 1 && port <= 65535 ? static_cast<unsigned short>(port) : fallback;
}

int ReplyCode(const std::string& line)
{
    // The digit test turns an empty or foreign line into 0, which fails every code check, and
    // refuses the leading blanks and signs atoi would accept.
    return std::isdigit(static_cast<unsigned char>(line.c_str()[0])) ? std::atoi(line.c_str()) : 0;
}

bool Is2xx(int code)
{
    return code >= 200 && code <= 299;
}

// One conversation with the server: at most one socket at a time. Every
// wait ends by the lookup's deadline, and the server's replies together stay
// within the limits' bytes and lines; past either the conversation fails
// with its reason.
class CDDBConversation {
public:
    using Clock = std::chrono::steady_clock;

    CDDBConversation(LProcessInterface& j, const LCDDBServer& s, bool http)
        : job(j), server(s), useHTTP(http), limits(LCDDBGetLimits()),
          deadline(limits.now() + std::chrono::milliseconds(limits.deadlineMs))
    {
    }
    ~CDDBConversation() { Close(); }

    int Connect(unsigned limitMs)
    {
        LIPAddressMultiHomedWithPort address;
        address.Resolve(server.host.c_str(), useHTTP ? server.httpPort : server.cddbPort);
        // Taken after Resolve, so whatever time that used is already off the wait.
        const unsigned wait = Left(limitMs);
        if (wait == 0)
            return OutOfTime();
        const int result = ProcessConnect(job, socket, address, wait);
        // Left(1) only asks whether time has run out. A failure with time to spare leaves
        // Failure() empty, which is what allows the caller a second attempt.
        return result == kProcessFailed && Left(1) == 0 ? OutOfTime() : result;
    }

    int Send(const std::string& text, unsigned limitMs)
    {
        const unsigned wait = Left(limitMs);
        if (wait == 0)
            return OutOfTime();
        const int result = ProcessSend(job, socket.Ref(), text.data(), text.size(), wait);
        return result == kProcessFailed && Left(1) == 0 ? OutOfTime() : result;
    }

    // One line without its end, cut to 259 characters. 2 only when nothing
    // of the line arrived; a line cut off by the peer ends where it stopped.
    int Receive(std::string& line)
    {
        line.clear();
        bool anyArrived = false;
        for (;;) {
            const unsigned wait = Left(kReceiveMs);
            if (wait == 0)
                return OutOfTime();
            char chunk[kLineChunkBytes];
            size_t got = 0;
            const int result = ProcessRecvToCharacter(job, socket.Ref(), chunk, sizeof chunk, got, "\n", wait);
            if (result == kProcessStopped)
                return kProcessStopped;
            if (result != kProcessDone) {
                if (Left(1) == 0)
                    return OutOfTime();
                return anyArrived ? kProcessDone : kProcessFailed;
            }
            anyArrived = true;
            // Counted before the line is cut, so dropped bytes use up the allowance too and a line
            // that never ends cannot keep the loop running.
            replyBytes += got;
            if (replyBytes > limits.maxReplyBytes)
                return Exceeded("the CD lookup server's reply is larger than " +
                                std::to_string(limits.maxReplyBytes / 1024) + " KB");
            const bool endOfLine = chunk[got - 1] == '\n';
            size_t keep = endOfLine ? got - 1 : got;
            // Tested even when the chunk has no newline: a line end may be split, with '\r'
            // closing one chunk and '\n' alone in the next.
            if (keep > 0 && chunk[keep - 1] == '\r')
                --keep;
            // The inner min keeps the subtraction from wrapping below zero. With 240 characters
            // held and 48 arriving, 19 are added; the rest is still read, so the next call starts
            // on a fresh line.
            line.append(chunk, std::min(keep, kCDDBTextChars - std::min(line.size(), kCDDBTextChars)));
            if (endOfLine) {
                if (++replyLines > limits.maxReplyLines)
                    return Exceeded("the CD lookup server's reply has more than " +
                                    std::to_string(limits.maxReplyLines) + " lines");
                return kProcessDone;
            }
        }
    }

    // Why the conversation ended early ("" while within its bounds).
    const std::string& Failure() const { return failure; }

    // The HTTP reply's header, up to and including the empty line.
    int SkipHeader()
    {
        // Receive strips the '\r', so the header's blank line arrives empty. The HTTP status is
        // not looked at; the CDDB code on the first body line decides.
        for (std::string line;;) {
            const int result = Receive(line);
            if (result != kProcessDone || line.empty())
                return result;
        }
    }

    // Lines up to one that is exactly ".".
    int SkipList()
    {
        for (std::string line;;) {
            const int result = Receive(line);
            if (result != kProcessDone || line == ".")
                return result;
        }
    }

    int SendHTTPRequest(const std::string& command)
    {
        // The command must come with '+' for its spaces. HTTP/1.0 rules out a chunked reply, which
        // Receive could not take apart.
        std::string request = "GET /~cddb/cddb.cgi?cmd=" + command + kHello + " HTTP/1.0\r\nHost: " + server.host;
        if (server.httpPort != 80)
            request += ":" + std::to_string(server.httpPort);
        request += "\r\n\r\n";
        return Send(request, kHTTPSendMs);
    }

    void Quit()
    {
        // The result is ignored because the connection is given up anyway. An HTTP exchange has no
        // session to end.
        if (socket.Descriptor() >= 0 && !useHTTP)
            (void)Send("cddb quit\n", kSendMs);
    }

    void Close() { socket.Close(); }
    bool IsOpen() const { return socket.Descriptor() >= 0; }

    LProcessInterface& job;
    const LCDDBServer& server;
    bool useHTTP;
    LIPSocketTCP socket;

private:
    // limitMs cut to what is left of the lookup; 0 when nothing is.
    unsigned Left(unsigned limitMs) const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - limits.now()).count();
        // A recorded failure leaves no time for anything: each later Connect, Send or Receive then
        // fails at once, with the first reason kept.
        if (left <= 0 || !failure.empty())
            return 0;
        return unsigned(std::min<long long>(left, limitMs));
    }
    int OutOfTime()
    {
        if (failure.empty())
            failure = "the CD lookup server did not finish within " + std::to_string(limits.deadlineMs / 1000) +
                      " seconds";
        return kProcessFailed;
    }
    int Exceeded(const std::string& reason)
    {
        if (failure.empty())
            failure = reason;
        return kProcessFailed;
    }

    // Must stay declared before deadline, whose initializer reads it. Being a copy, it shields a
    // running lookup from LCDDBSetLimits.
    LCDDBLimits limits;
    Clock::time_point deadline;
    // Neither total is reset on reconnecting, so the second query attempt and all the category
    // reads draw on the same allowance.
    size_t replyBytes = 0;
    size_t replyLines = 0;
    std::string failure;
};

// A lookup ended by its bounds fails with the reason, whatever stage it was
// in.
int EndedByBounds(LProcessInterface& job, const CDDBConversation& talk)
{
    job.SetError(talk.Failure().c_str());
    return kProcessFailed;
}

// What the query stage learnt.
struct QueryState {
    // Starts as the id computed from the disc; an inexact match replaces it with the server's id,
    // which the read stage then uses.
    std::string discIdText;
    std::string category;
    // Outlives a failed attempt, and the caller judges the whole query stage by it. It stays 0 if
    // no reply came.
    int lastCode = 0;
    bool utf8 = true;
};

// One attempt of the query stage: 0 done, 1 stopped, 2 failed.
int QueryAttempt(CDDBConversation& talk, const LCDDBInfo& info, const TOCTrackInfo* toc, QueryState& state)
{
    const int n = info.trackCount;
    // toc[n] is the end of the last track. Sectors run at 75 a second, and 2 seconds are added for
    // the lead-in: 225000 sectors give 3000 + 2 = 3002.
    const int length = int(uint32_t(toc[n].start - toc[0].start) / 75) + 2;
    std::string line;
    int result;
    if (!talk.useHTTP) {
        if ((result = talk.Connect(kConnectMs)) != kProcessDone)
            return result;
        // The server speaks first. Each command's reply has to be read before the next command
        // goes out, or later codes would be matched to the wrong command.
        if ((result = talk.Receive(line)) != kProcessDone)
            return result;
        if (!Is2xx(state.lastCode = ReplyCode(line)))
            return kProcessFailed;
        if ((result = talk.Send("cddb hello undef localhost Vorn 3.70\n", kSendMs)) != kProcessDone ||
            (result = talk.Receive(line)) != kProcessDone)
            return result;
        if (!Is2xx(state.lastCode = ReplyCode(line)))
            return kProcessFailed;
        if ((result = talk.Send("proto 6\n", kSendMs)) != kProcessDone || (result = talk.Receive(line)) != kProcessDone)
            return result;
        const int proto = ReplyCode(line);
        // Any other reply does not end the attempt; it only makes the entry reader convert the
        // texts from ISO 8859-1.
        state.utf8 = proto == 201 || proto == 501 || proto == 502;
        std::string query = "cddb query " + state.discIdText + " " + std::to_string(n) + " ";
        // Offsets count from the start of the 2 second lead-in, 150 sectors, so a track at sector
        // 0 is sent as 150.
        for (int i = 0; i < n; ++i)
            query += std::to_string(toc[i].start + 150) + " ";
        query += std::to_string(length) + "\n";
        if ((result = talk.Send(query, kSendMs)) != kProcessDone)
            return result;
    } else {
        if ((result = talk.Connect(kHTTPQueryConnectMs)) != kProcessDone)
            return result;
        std::string command = "cddb+query+" + state.discIdText + "+" + std::to_string(n);
        for (int i = 0; i < n; ++i)
            command += "+" + std::to_string(toc[i].start + 150);
        command += "+" + std::to_string(length);
        if ((result = talk.SendHTTPRequest(command)) != kProcessDone || (result = talk.SkipHeader()) != kProcessDone)
            return result;
        state.utf8 = true;
    }
    if ((result = talk.Receive(line)) != kProcessDone)
        return result;
    state.lastCode = ReplyCode(line);
    // The length check also protects the substr below, which throws when the line is shorter than
    // its start position.
    if (!Is2xx(state.lastCode) || line.size() < 4)
        return kProcessFailed;
    if (state.lastCode == 200) {
        // In "200 rock 940a4d0c Title" the next space is at 8, so 8 - 4 = 4 characters are taken:
        // "rock".
        const std::string category = line.substr(4, line.find(' ', 4) - 4);
        if (!LCDDBIsCategory(category))
            return kProcessFailed;
        state.category = category;
        return kProcessDone;
    }
    // Several exact matches: none is picked here. The empty category makes the caller try the
    // categories in turn with the disc's own id.
    if (state.lastCode == 210) {
        state.category.clear();
        return talk.SkipList();
    }
    if (state.lastCode == 211) {
        if ((result = talk.Receive(line)) != kProcessDone)
            return result;
        char category[kCDDBTextChars + 1] = "", id[kCDDBTextChars + 1] = "";
        (void)std::sscanf(line.c_str(), "%259s %259s", category, id);
        // The first match is used, but the list must be read to its end, or its remaining lines
        // would be taken for the reply to the read command.
        if ((result = talk.SkipList()) != kProcessDone)
            return result;
        // The match's words go into the next request: only their valid forms.
        if (!LCDDBIsCategory(category) || !LCDDBIsDiscIdText(id))
            return kProcessFailed;
        state.category = category;
        state.discIdText = id;
        return kProcessDone;
    }
    return kProcessFailed;
}

} // namespace

LCDDBLimits LCDDBGetLimits()
{
    return gLimits;
}

void LCDDBSetLimits(const LCDDBLimits& limits)
{
    gLimits = limits;
}

LCDDBServer LCDDBServerFromSettings(bool musicBrainz)
{
    LCDDBServer server;
    char host[kSettingValueBytes];
    if (musicBrainz)
        _LUserSettingGetString("Settings", "CDDBMusicBrainzHost", "freedb.musicbrainz.org", host);
    else
        _LUserSettingGetString("Settings", "CDDBFreeDBHost", "gnudb.gnudb.org", host);
    server.host = host;
    server.cddbPort = PortSetting("CDDBPort", 8880);
    server.httpPort = PortSetting("CDDBHTTPPort", 80);
    return server;
}

bool LCDDBIsCategory(const std::string& text)
{
    for (const char* c : kCategories) {
        if (text == c)
            return true;
    }
    return false;
}

bool LCDDBIsDiscIdText(const std::string& text)
{
    if (text.size() != 8)
        return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

std::string LCDDBEntryReader::Text(const char* value) const
{
    if (textsAreUTF8)
        return LCDDBCutText(value);
    // Conversion comes before the cut because it can lengthen the text.
    LStringLongTemplate<char> converted;
    LCopyFromISO88591(converted, value);
    return LCDDBCutText(converted.c_str());
}

namespace {

// The track number after a keyword; -1 when there is none.
int TrackIndex(const std::string& line, size_t keywordLength)
{
    const char* p = line.c_str() + keywordLength;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return -1;
    long n = 0;
    // The bound stops the number at four digits, so a long run of digits cannot overflow; the
    // caller's range check then refuses it.
    for (; std::isdigit(static_cast<unsigned char>(*p)) && n < 1000; ++p)
        n = n * 10 + (*p - '0');
    return int(n);
}

} // namespace

void LCDDBEntryReader::Line(const std::string& line)
{
    // Only the first '=' separates, so a title may contain more of them.
    const size_t equals = line.find('=');
    const char* value = equals == std::string::npos ? nullptr : line.c_str() + equals + 1;
    const auto begins = [&](const char* keyword) { return line.compare(0, std::strlen(keyword), keyword) == 0; };
    if (begins("DTITLE") && value) {
        // Kept as raw bytes and converted in Finish, since a character of several bytes may be
        // split between two lines.
        discTitle.append(value, std::min(std::strlen(value), kMaxDiscTitleBytes - std::min(discTitle.size(), kMaxDiscTitleBytes)));
        sawDiscTitle = true;
    }
    if (begins("TTITLE") && value) {
        const int n = TrackIndex(line, 6);
        // Only tracks the disc has: a server's number must not reach past the table.
        if (n >= 0 && n < int(info.tracks.size())) {
            LCDDBInfoTrack& t = info.tracks[size_t(n)];
            t.number = n + 1;
            if (*value && std::strncmp(value, "??", 2) != 0) {
                // The first line replaces the default title and later ones continue it:
                // "TTITLE0=Long" and "TTITLE0=er" give "Longer" for track 1.
                if (t.titleIsDefault) {
                    t.title = Text(value);
                    t.titleIsDefault = false;
                } else {
                    t.title = LCDDBCutText(t.title + Text(value));
                }
            }
        }
    }
    if (begins("DYEA") && value)
        info.year = std::atoi(value);
    if (begins("EXTD") && value) {
        info.extendedData = Text(value);
        const size_t year = line.find("YEAR");
        // Skips "YEAR" and two separators: in "EXTD=YEAR: 1999" the word is at 5, so the number is
        // read from 11. It overrides a year from an earlier DYEAR line.
        if (year != std::string::npos && year + 6 < line.size())
            info.year = std::atoi(line.c_str() + year + 6);
    }
    if (begins("EXTT") && value) {
        const int n = TrackIndex(line, 4);
        if (n >= 0 && n < int(info.tracks.size()))
            info.tracks[size_t(n)].extendedData = Text(value);
    }
}

void LCDDBEntryReader::Finish()
{
    if (!sawDiscTitle)
        return;
    info.album = Text(discTitle.c_str());
    // The entry names the disc now; performers the disc itself gave go.
    for (LCDDBInfoTrack& t : info.tracks)
        t.artist.clear();
    // The first separator counts: "A / B / C" gives artist "A" and album "B / C". Without one the
    // whole title is the album and the artist stays as it was.
    const size_t split = info.album.find(" / ");
    if (split != std::string::npos) {
        const std::string album = info.album.substr(split + 3);
        info.artist = info.album.substr(0, split);
        char cleaned[kMaxPathBytes];
        LFile::PreprocessName(album.c_str(), cleaned);
        info.album = cleaned;
    }
}

LProcessResult ProcessPerformCDDBLookup(LProcessInterface& job, LCDDBInfo& info, const TOCTrackInfo* toc)
{
    // The temporary server lives until this call returns, which covers the reference the
    // conversation keeps.
    return ProcessPerformCDDBLookup(job, info, toc, LCDDBServerFromSettings(info.useMusicBrainz));
}

LProcessResult ProcessPerformCDDBLookup(LProcessInterface& job, LCDDBInfo& info, const TOCTrackInfo* toc,
                                        const LCDDBServer& server)
{
    QueryState state;
    info.discId = LCDDBDiscId(info.trackCount, toc);
    char idText[16];
    std::snprintf(idText, sizeof idText, "%08x", info.discId);
    state.discIdText = idText;
    job.SetStatus(info.useMusicBrainz ? "Connected to MusicBrainz server" : "Connected to freeDB server", 0);
    CDDBConversation talk(job, server, info.useHTTP);

    for (int attempt = 0; attempt < 2; ++attempt) {
        if (talk.IsOpen()) {
            talk.Quit();
            talk.Close();
        }
        const int result = QueryAttempt(talk, info, toc, state);
        if (result == kProcessStopped)
            return kProcessStopped;
        // Checked before trying again, because past a bound a second attempt would fail at once.
        if (!talk.Failure().empty())
            return LProcessResult(EndedByBounds(job, talk));
        if (result == kProcessDone)
            break;
    }
    // A failed query with a 2xx code, such as 202 for no match, still goes on: the category is
    // empty then, so all of them are tried.
    if (!Is2xx(state.lastCode))
        return kProcessFailed;
    if (!state.category.empty())
        info.category = state.category;

    std::vector<std::string> categories;
    if (!state.category.empty())
        categories.push_back(state.category);
    else
        categories.assign(std::begin(kCategories), std::end(kCategories));
    // Reports a stop requested during the last exchange, which would otherwise pass as done.
    const auto ended = [&] { return job.IsToStop() ? kProcessStopped : kProcessDone; };
    for (const std::string& category : categories) {
        if (job.IsToStop())
            return kProcessStopped;
        int result;
        if (!talk.useHTTP) {
            result = talk.Send("cddb read " + category + " " + state.discIdText + "\n", kSendMs);
        } else {
            // A connection carries one HTTP reply, so every category needs a new one; over TCP the
            // query's connection is used again.
            talk.Close();
            result = talk.Connect(kConnectMs);
            if (result == kProcessDone)
                result = talk.SendHTTPRequest("cddb+read+" + category + "+" + state.discIdText);
            if (result == kProcessDone)
                result = talk.SkipHeader();
        }
        std::string line;
        if (result == kProcessDone)
            result = talk.Receive(line);
        if (result != kProcessDone && result != kProcessStopped && !talk.Failure().empty())
            return LProcessResult(EndedByBounds(job, talk));
        // A plain network failure at this stage counts as done; only a stop or a passed bound is
        // reported.
        if (result != kProcessDone)
            return result == kProcessStopped ? kProcessStopped : kProcessDone;
        if (ReplyCode(line) != 210)
            continue;
        LCDDBEntryReader reader(info, state.utf8);
        for (;;) {
            // Lines change the record as they arrive. If the entry breaks off, the track titles
            // received stay, but Finish is not run, so album and artist keep their earlier values.
            if ((result = talk.Receive(line)) != kProcessDone) {
                if (result != kProcessStopped && !talk.Failure().empty())
                    return LProcessResult(EndedByBounds(job, talk));
                return result == kProcessStopped ? kProcessStopped : kProcessDone;
            }
            if (line.c_str()[0] == '.')
                break;
            reader.Line(line);
        }
        reader.Finish();
        talk.Quit();
        return ended();
    }
    return ended();
}

LProcessResult Process(LProcessInterface& job, LCDDBInfo& info)
{
    job.SetStatus("Loading Table of Contents", 0);
    job.SetStatus("Please Wait...", 1);
    TOCTrackInfo toc[kTOCTrackInfoEntries];
    const LProcessResult read = ProcessReadCDInfo(job, info, toc);
    if (read != kProcessDone)
        return read;
    // The track table has to exist before the lookup, as the entry reader ignores track numbers
    // beyond it. CD text is read first so that the server's entry has the last word on the disc
    // title.
    InitTracks(info, toc);
    LReadCDText(info);
    if (!info.lookupOnline)
        return kProcessDone;
    return ProcessPerformCDDBLookup(job, info, toc);
}
