/*
 * Runs a loopback HTTP or HTTPS server that plays a video service's pages, sequence documents,
 * playlists and FLV streams, plus ordinary web pages, HLS and DASH sets, media files and generated
 * byte streams, some of them deliberately faulty. start binds the port and launches acceptLoop,
 * which gives each connection a thread running serve: it reads and records the request head, asks
 * answer for a Response, and hands it to send, which writes it according to the response's
 * FaultPlan. answer first consults routes and fault prefixes that a test installs, and passes
 * everything through withRange for Range requests. Media are made once by ffmpeg into a cache
 * folder and reread from disk. m_mutex guards routes, faults, recorded requests, connections and
 * the stream cache, all shared between the accept thread, connection threads and the test's
 * thread.
 */
#include "standin.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so that ffmpeg runs with the server's own environment, including the PATH
// it is looked up on.
extern char** environ;

namespace clipvane::standin {

namespace {

// Lowers ASCII letters only and copies every other byte, so UTF-8 sequences pass through
// unchanged; used to compare header names without regard to case.
std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Builds the fixed catalogue: eight ordinary clips with hand-picked ids, then one three-second
// clip per fault, whose ids are derived from its position in the fault table.
std::vector<Clip> makeCatalogue()
{
    std::vector<Clip> clips = {
        {"1001", "7340012", "st-7340012", "Harbour lights at dusk", 4, {}},
        {"1002", "7340013", "st-7340013", "Caf\xC3\xA9 terrace: morning rush?", 3, {}},
        {"1003",
         "7340014",
         "st-7340014",
         "Kite festival on the north beach, filmed from the old lighthouse",
         3,
         {}},
        // Long enough to watch both gauges move.
        {"1004", "7340015", "st-7340015", "Night train through the mountains", 240, {}},
        // A minute: what the whole-job benchmark converts.
        {"1005", "7340016", "st-7340016", "Sixty seconds of surf", 60, {}},
        // A page written in Latin-1, as old pages are: the title is no UTF-8.
        {"1006", "7340017", "st-7340017", "Caf\xE9 au lait \xE0 Paris", 3, {}},
        // A hostile title: what a terminal would take for commands.
        {"1007",
         "7340018",
         "st-7340018",
         "Bell\x07 esc\x1b[31mred\x1b]0;owned\x07 tab\tcr\r del\x7f end",
         3,
         {}},
        // The second control set, which a terminal obeys too.
        {"1008",
         "7340019",
         "st-7340019",
         "csi\xC2\x9B"
         "31mred osc\xC2\x9D"
         "0;owned\x07 end",
         3,
         {}},
    };
    // One row of the fault table: the vid a test asks for, the fault the clip carries, and its
    // title.
    struct Faulty
    {
        const char* vid;
        Fault fault;
        const char* title;
    };
    const Faulty faults[] = {
        {"2001", Fault::Slow, "Slow stream"},
        {"2002", Fault::Stall, "Stalled stream"},
        {"2003", Fault::Cut, "Stream cut short"},
        {"2004", Fault::WrongLength, "Stream shorter than announced"},
        {"2005", Fault::ErrorPage, "No sequence document"},
        {"2006", Fault::BrokenXml, "Broken playlist"},
        {"2007", Fault::MissingAttribute, "Playlist without a query"},
        {"2008", Fault::NulBytes, "Page with a NUL byte"},
        {"2009", Fault::HugePage, "Page far too large"},
        {"2010", Fault::CutOnce, "Stream cut once"},
        {"2011", Fault::Drip, "Page that drips"},
        {"2012", Fault::Moved, "Stream that moved"},
        {"2013", Fault::HugeTitle, "Page that is one title"},
        {"2014", Fault::ManyLines, "Page of empty lines"},
        {"2015", Fault::Late, "Page that keeps you waiting"},
        {"2016", Fault::LengthQueryShort, "Length query told half"},
        {"2017", Fault::StreamShort, "Stream cut at half, cleanly"},
        {"2018", Fault::ShiftJisPlaylist, "Playlist in Shift_JIS"},
    };
    // Pre-incremented, so numbering starts at 1: the first row gets clipId "660001" and streamId
    // "st-660001", the tenth gets "6600010".
    int n = 0;
    for (const Faulty& f : faults) {
        const auto& [vid, fault, title] = f;
        Clip clip;
        clip.vid = vid;
        clip.clipId = "66000" + std::to_string(++n);
        clip.streamId = "st-" + clip.clipId;
        clip.title = title;
        clip.seconds = 3;
        clip.plan.fault = fault;
        clips.push_back(clip);
    }
    return clips;
}

} // namespace

// Loops until every byte is out or a write fails; a false return can follow a partial write, so
// the peer may already have part of the data.
bool writeAll(Link& link, const char* data, std::size_t size)
{
    while (size > 0) {
        if (link.ssl) {
            // SSL_write takes an int length, so each call is capped at 1 MiB; the loop then
            // advances by however much was written.
            const int n = SSL_write(static_cast<SSL*>(link.ssl), data,
                                    static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error rather than raise
        // SIGPIPE; an interrupted send is simply retried.
        const ssize_t n = ::send(link.fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// Reads from TLS when the link has a session, else from the raw socket; callers treat zero or less
// as the end of the connection.
ssize_t readSome(Link& link, char* buffer, std::size_t size)
{
    if (link.ssl)
        return SSL_read(static_cast<SSL*>(link.ssl), buffer, static_cast<int>(size));
    return ::recv(link.fd, buffer, size, 0);
}

// Replaces the four characters that matter in element text and double-quoted attributes; every
// other byte, control characters and non-UTF-8 bytes included, is copied as it is.
std::string xmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A 200-style HTML answer in UTF-8; the plan, ranges and length fields keep their defaults.
Response html(int status, const std::string& reason, const std::string& body)
{
    Response r;
    r.status = status;
    r.reason = reason;
    r.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    r.body = body;
    return r;
}

Response notFound()
{
    return html(404, "Not Found",
                "<html><head><title>404 Not Found</title></head>\r\n<body><h1>Not Found</h1>\r\n"
                "<p>The requested address was not found on this server.</p></body></html>\r\n");
}

} // namespace

namespace {

// Runs ffmpeg in `folder` with `arguments`; true when it succeeded.
bool RunFfmpeg(const std::vector<std::string>& arguments, const std::string& folder)
{
    // Fixed leading options: no reading from standard input, errors only, and overwrite of any
    // existing output, which the caller's arguments and output name then follow.
    std::vector<std::string> args = {"ffmpeg",    "-nostdin", "-hide_banner",
                                     "-loglevel", "error",    "-y"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The argv pointers point into the strings of args, so args must stay alive and unchanged
    // until the spawn has happened.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and error both go to /dev/null; success is judged by the exit status alone.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A glibc extension: the child starts in folder, so the relative output names the callers pass
    // land there.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A spawn failure, for instance ffmpeg not being found on PATH, reports false without waiting.
    if (spawned != 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Only a normal exit with status 0 counts; a child killed by a signal is a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In one read of the file's size: a byte at a time took tens of
// milliseconds for a film, added to every answer that serves one.
std::string ReadWhole(const std::string& path)
{
    // Opened at the end so that tellg gives the file size directly.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    // A missing file and an empty file both yield an empty string, which the callers treat as
    // nothing there.
    if (size <= 0)
        return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    in.read(bytes.data(), size);
    // Trimmed to what was actually read, in case the file got shorter between the size query and
    // the read.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Truncates any existing file; the result reflects the stream's state after the write.
bool WriteWhole(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

} // namespace

// The text between the first and the last space of the request line: "GET /a?b=1 HTTP/1.1" gives
// "/a?b=1"; a line with fewer than two spaces gives an empty target.
std::string RecordedRequest::target() const
{
    const auto first = requestLine.find(' ');
    const auto last = requestLine.rfind(' ');
    if (first == std::string::npos || last <= first)
        return {};
    return requestLine.substr(first + 1, last - first - 1);
}

std::string RecordedRequest::path() const
{
    // find returns npos when there is no query, and substr then keeps the whole target.
    const std::string t = target();
    return t.substr(0, t.find('?'));
}

// Returns the value of the first header line whose name matches regardless of case, with leading
// spaces (not tabs) removed and any trailing characters kept; nullopt when no line matches.
std::optional<std::string> RecordedRequest::header(const std::string& name) const
{
    const std::string wanted = lower(name);
    for (const std::string& line : headerLines) {
        const auto colon = line.find(':');
        if (colon != std::string::npos && lower(line.substr(0, colon)) == wanted) {
            std::size_t start = colon + 1;
            while (start < line.size() && line[start] == ' ')
                ++start;
            return line.substr(start);
        }
    }
    return std::nullopt;
}

// How many header lines carry the name, so a test can detect a header that was sent twice.
int RecordedRequest::count(const std::string& name) const
{
    const std::string wanted = lower(name);
    int n = 0;
    for (const std::string& line : headerLines) {
        const auto colon = line.find(':');
        n += colon != std::string::npos && lower(line.substr(0, colon)) == wanted;
    }
    return n;
}

// Depends only on the offset, so a range starting at N reproduces exactly the bytes the whole
// stream has at N. The product wraps modulo 2^64 and the low byte after the shift is kept: offset
// 0 gives 0, offset 1 gives 2654435761 >> 13 = 324027, whose low byte is 187.
char GeneratedByte(std::uint64_t offset)
{
    // Not all one value, so nothing on the way can shrink it, yet cheap.
    return static_cast<char>((offset * 2654435761u) >> 13);
}

// No percent-decoding and the first matching key wins: "/video/play?vid=1001&fr=cv" with "vid"
// gives "1001". A key without '=' and a missing key both give an empty string, so the caller
// cannot tell the two apart.
std::string QueryValue(const std::string& target, const std::string& key)
{
    const auto question = target.find('?');
    if (question == std::string::npos)
        return {};
    std::stringstream query(target.substr(question + 1));
    std::string pair;
    while (std::getline(query, pair, '&')) {
        const auto equals = pair.find('=');
        // With no '=' in the pair, substr up to npos compares the whole pair with the key.
        if (pair.substr(0, equals) == key)
            return equals == std::string::npos ? std::string() : pair.substr(equals + 1);
    }
    return {};
}

// A TLS context is made only when both a certificate and a key are named; if any step fails it is
// freed and m_tls stays null, which start then refuses when a certificate was asked for.
Server::Server(Options options) : m_options(std::move(options)), m_catalogue(makeCatalogue())
{
    if (!m_options.certificateFile.empty() && !m_options.keyFile.empty()) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (context &&
            SSL_CTX_use_certificate_chain_file(context, m_options.certificateFile.c_str()) == 1 &&
            SSL_CTX_use_PrivateKey_file(context, m_options.keyFile.c_str(), SSL_FILETYPE_PEM) == 1)
            m_tls = context;
        else if (context)
            SSL_CTX_free(context);
    }
}

Server::~Server()
{
    // Stops every thread before the cache goes, so no connection is still reading or writing the
    // cached files.
    stop();
    if (m_tls)
        SSL_CTX_free(static_cast<SSL_CTX*>(m_tls));
    // Only a temporary folder the server made itself is cleaned up; a cache folder given in the
    // options keeps its files for later runs.
    if (!m_ownCache.empty()) {
        for (const auto& [id, path] : m_streams)
            ::unlink(path.c_str());
        ::rmdir(m_ownCache.c_str());
    }
}

bool Server::start(std::uint16_t port)
{
    // With only a key and no certificate named, the server runs as plain HTTP.
    if (!m_options.certificateFile.empty() && !m_tls)
        return false; // asked for HTTPS without a certificate it can use
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Bound to loopback only, which is why hostPort always names 127.0.0.1.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 64) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return false;
    }
    // With port 0 the kernel picks a free port; the real one is read back here for hostPort and
    // the addresses.
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);

    // The wake pipe lets stop interrupt the accept loop's poll at once instead of waiting for its
    // one-second timeout.
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0)
        return false;
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];
    m_stopping = false;
    // Started last, once the listener, port and pipe are all in place for the loop to use.
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void Server::stop()
{
    // A server that was never started, or was already stopped, has no joinable thread, so a second
    // call and the destructor's call do nothing.
    if (!m_acceptThread.joinable())
        return;
    // The accept thread is joined first so that no new connection can be added while the existing
    // ones are shut down.
    m_stopping = true;
    const char byte = 1;
    (void)!::write(m_wakeWrite, &byte, 1);
    m_acceptThread.join();

    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard lock(m_mutex);
        // Shutting each socket down wakes a thread blocked in a read, so every connection thread
        // reaches its end.
        for (auto& c : m_connections)
            ::shutdown(c->socket, SHUT_RDWR);
        // The list is moved out and joined without the lock held: connection threads take m_mutex
        // to record and answer, so joining under it could wait forever.
        connections.swap(m_connections);
    }
    for (auto& c : connections)
        if (c->thread.joinable())
            c->thread.join();
    ::close(m_listener);
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
    m_listener = m_wakeRead = m_wakeWrite = -1;
}

std::string Server::hostPort() const
{
    // Always the loopback address bound in start, with whatever port was actually assigned.
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string Server::address(const std::string& target) const
{
    return (m_tls ? "https://" : "http://") + hostPort() + target;
}

std::string Server::pageAddress(const Clip& clip) const
{
    return address("/video/play?vid=" + clip.vid + "&fr=cv");
}

std::string Server::hostsIni() const
{
    // Every host the settings name points at this one server, so each kind of request arrives
    // here.
    const std::string h = hostPort();
    return "[hosts]\r\nvideo=" + h + "\r\nsequence=" + h + "\r\nplaylist=" + h + "\r\nmaker=" + h +
           "\r\ncodec=" + h + "\r\n[mail]\r\nsupport=support@tolrand.example\r\n";
}

bool Server::writeHostsIni(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << hostsIni();
    return static_cast<bool>(out);
}

// The pointer refers into m_catalogue and stays valid for the server's life; null when no clip has
// that vid.
const Clip* Server::clipByVid(const std::string& vid) const
{
    for (const Clip& clip : m_catalogue)
        if (clip.vid == vid)
            return &clip;
    return nullptr;
}

void Server::setRoute(const std::string& targetOrPath, Response response)
{
    // A queue of one, so the same answer is given every time.
    setRoutes(targetOrPath, {std::move(response)});
}

void Server::setRoutes(const std::string& targetOrPath, std::vector<Response> responses)
{
    std::lock_guard lock(m_mutex);
    // Replaces any earlier queue under the same key. The key may be a full target or a path;
    // answer prefers the full target.
    m_routes[targetOrPath] = std::move(responses);
}

void Server::setFault(const std::string& targetPrefix, FaultPlan plan)
{
    std::lock_guard lock(m_mutex);
    // Appended, never replaced: answer applies every matching prefix in order, so a later plan
    // overrides an earlier one.
    m_faults.emplace_back(targetPrefix, plan);
}

void Server::clearOverrides()
{
    std::lock_guard lock(m_mutex);
    m_routes.clear();
    m_faults.clear();
    // Also resets the release flag, so later held responses wait again.
    m_releaseHeld = false;
}

std::vector<RecordedRequest> Server::requests() const
{
    std::lock_guard lock(m_mutex);
    // A copy taken under the lock, so the caller can read it while connections keep recording.
    return m_requests;
}

void Server::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void Server::record(const RecordedRequest& request)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    if (!m_options.logPath.empty()) {
        // Opened for each request and written while the lock is held, so heads from concurrent
        // connections never interleave in the log.
        std::ofstream log(m_options.logPath, std::ios::binary | std::ios::app);
        log << request.head;
    }
}

void Server::acceptLoop()
{
    while (!stopping()) {
        // The one-second timeout makes the loop recheck stopping() even if no wake byte arrives.
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        if (::poll(fds, 2, 1000) < 0 && errno != EINTR)
            break;
        // A wake byte or the stop flag ends the loop before anything else is accepted.
        if (stopping() || (fds[1].revents & POLLIN))
            break;
        {
            // Finished connections leave, so a long run does not pile them up.
            std::lock_guard lock(m_mutex);
            for (auto it = m_connections.begin(); it != m_connections.end();) {
                // done is set by a thread only after it has closed its socket and finished
                // serving, so this join returns at once.
                if ((*it)->done) {
                    (*it)->thread.join();
                    it = m_connections.erase(it);
                } else {
                    ++it;
                }
            }
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        // SOCK_CLOEXEC keeps the accepted sockets out of the ffmpeg children.
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // As web servers do: a response's head and body go out as written,
        // not held back by Nagle until the client's delayed ACK, which
        // would add 40 ms to every small answer.
        const int noDelay = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        // The lock is held while the connection is added and its thread started, so the reaping
        // loop and stop always see the thread in the list.
        std::lock_guard lock(m_mutex);
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        // The raw pointer stays valid because the list owns the Connection until its thread is
        // joined and it is erased.
        Connection* c = connection.get();
        m_connections.push_back(std::move(connection));
        c->thread = std::thread([this, c] {
            // TLS writes to a client that has gone raise SIGPIPE in the
            // writing thread; held back here, the write just fails.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            serve(*c);
            ::close(c->socket);
            // Set after the socket is closed, so the reaper never erases a connection whose thread
            // is still working.
            c->done = true;
        });
    }
}

void Server::serve(Connection& connection)
{
    // A null ssl means plain HTTP; readSome and writeAll pick the transport from it.
    Link link{connection.socket, nullptr};
    // Frees the TLS session on every return path, early ones included.
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(nullptr, SSL_free);
    if (m_tls) {
        ssl.reset(SSL_new(static_cast<SSL_CTX*>(m_tls)));
        SSL_set_fd(ssl.get(), connection.socket);
        if (SSL_accept(ssl.get()) != 1) {
            // A client that does not trust us, or speaks no TLS. Closed the
            // way a web server closes: what it sent is read first, so the
            // client sees the end of an empty answer, not a reset.
            ::shutdown(connection.socket, SHUT_WR);
            // The one-second receive timeout bounds how long the drain can keep this thread.
            timeval wait{1, 0};
            ::setsockopt(connection.socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            std::array<char, 4096> unread{};
            while (::read(connection.socket, unread.data(), unread.size()) > 0) {
            }
            return;
        }
        link.ssl = ssl.get();
    }
    std::string head;
    char buffer[4096];
    // Reads until the blank line that ends the head or 64 KiB; any request body bytes are never
    // read or answered.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        const ssize_t n = readSome(link, buffer, sizeof buffer);
        if (n <= 0)
            return;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    const auto end = head.find("\r\n\r\n");
    // A head that never ended within the limit, or a client that closed first, gets no answer at
    // all.
    if (end == std::string::npos)
        return;
    // Cut just after the blank line, so the recorded head never contains body bytes.
    head.resize(end + 4);

    RecordedRequest request;
    request.head = head;
    std::size_t start = 0;
    bool first = true;
    // Splits the head into lines: "GET / HTTP/1.1\r\nHost: x\r\n\r\n" gives the request line "GET
    // / HTTP/1.1" and one header line "Host: x".
    while (start < end) {
        auto lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd - start);
        if (first)
            request.requestLine = line;
        else
            request.headerLines.push_back(line);
        first = false;
        start = lineEnd + 2;
    }
    // Recorded before answering, so a test sees the request even when the answer is delayed, held
    // or never sent.
    record(request);
    const Response response = answer(request);
    // A late page waits pauseMs before anything is written (servicePage sets 4000 ms), checking
    // every 20 ms whether the client has hung up.
    if (response.plan.fault == Fault::Late) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(response.plan.pauseMs);
        while (!stopping() && std::chrono::steady_clock::now() < until) {
            // A client that has given up is not kept waiting for.
            pollfd p{connection.socket, POLLRDHUP, 0};
            if (::poll(&p, 1, 20) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                return;
        }
    }
    if (response.plan.fault == Fault::Held) {
        // The count of responses being held lets a test see how many clients are waiting; each
        // waits until release, stop or the client's hangup.
        ++m_held;
        bool gone = false;
        while (!stopping() && !m_releaseHeld && !gone) {
            pollfd p{connection.socket, POLLRDHUP, 0};
            gone = ::poll(&p, 1, 20) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
        }
        --m_held;
        if (gone)
            return;
    }
    // Sent after any wait, so a Late or Held response still goes out with its headers intact.
    send(link, response);
    // TLS closes with close_notify first; then the write side closes and the socket is drained
    // until the client closes, so unread client data cannot turn the close into a reset that
    // discards the answer.
    if (link.ssl)
        SSL_shutdown(ssl.get());
    ::shutdown(connection.socket, SHUT_WR);
    // Let the client see the whole answer before the socket goes.
    while (readSome(link, buffer, sizeof buffer) > 0) {
    }
}

// Resolves a request to a Response: a test's route first, then the built-in addresses, then any
// fault prefix plan, and finally range handling.
Response Server::answer(const RecordedRequest& request)
{
    const std::string target = request.target();
    const std::string path = request.path();
    Response response;
    bool routed = false;
    {
        std::lock_guard lock(m_mutex);
        // The exact target, query included, is tried before the bare path.
        auto it = m_routes.find(target);
        if (it == m_routes.end())
            it = m_routes.find(path);
        if (it != m_routes.end() && !it->second.empty()) {
            response = it->second.front();
            // The front answer is removed only while others follow, so the last one repeats: a
            // queue of A then B answers A, B, B, B and so on.
            if (it->second.size() > 1)
                it->second.erase(it->second.begin());
            routed = true;
        }
    }

    if (!routed) {
        // substr(6) drops "/moved" but keeps the following slash: "/moved/streams/st-1.flv"
        // redirects to this server's "/streams/st-1.flv".
        if (path.rfind("/moved/", 0) == 0) {
            // As a content network sends a client on to the server that has it.
            response.status = 302;
            response.reason = "Found";
            response.headers = {{"Location", address(target.substr(6))}};
            response.body = "<html><body>Moved</body></html>\r\n";
        } else if (path == "/video/play") {
            const Clip* clip = clipByVid(QueryValue(target, "vid"));
            response = clip ? servicePage(*clip) : notFound();
        } else if (path == "/ver/242/process/getSequence.php") {
            // node_id is matched against each clip's clipId, as the video page's script names it.
            const std::string id = QueryValue(target, "node_id");
            const auto it = std::find_if(m_catalogue.begin(), m_catalogue.end(),
                                         [&](const Clip& c) { return c.clipId == id; });
            response = it == m_catalogue.end() ? notFound() : sequenceDocument(*it);
        } else if (path == "/makeplaylist.dll") {
            const std::string id = QueryValue(target, "sid");
            const auto it = std::find_if(m_catalogue.begin(), m_catalogue.end(),
                                         [&](const Clip& c) { return c.streamId == id; });
            response = it == m_catalogue.end() ? notFound() : playlistDocument(*it);
        } else if (path.rfind("/streams/", 0) == 0 && path.size() > 13 && path.ends_with(".flv")) {
            const std::string id = path.substr(9, path.size() - 13);
            const auto it = std::find_if(m_catalogue.begin(), m_catalogue.end(),
                                         [&](const Clip& c) { return c.streamId == id; });
            if (it == m_catalogue.end()) {
                response = notFound();
            } else {
                response.headers = {{"Content-Type", "video/x-flv"}};
                response.body = streamBytes(*it);
                // An empty body means ffmpeg could not make the stream, which is reported as a
                // server error rather than an empty 200.
                if (response.body.empty())
                    response = html(500, "Internal Server Error",
                                    "<html><body>no stream</body></html>\r\n");
                const Fault f = it->plan.fault;
                // Only these faults are carried into send; the other clip faults either act in
                // this branch or in the page and playlist builders.
                if (f == Fault::Slow || f == Fault::Stall || f == Fault::Cut || f == Fault::CutOnce)
                    response.plan = it->plan;
                if (f == Fault::WrongLength)
                    response.contentLength = std::to_string(response.body.size() + 100000);
                // A client announcing itself exactly as "Internet Explorer" gets half the stream
                // here, while StreamShort below halves it for every other client; halving is
                // integer, so 11 bytes become 5.
                if (f == Fault::LengthQueryShort &&
                    request.header("User-Agent").value_or("") == "Internet Explorer")
                    response.body.resize(response.body.size() / 2);
                if (f == Fault::StreamShort &&
                    request.header("User-Agent").value_or("") != "Internet Explorer")
                    response.body.resize(response.body.size() / 2);
            }
        } else if (path.rfind("/hls/", 0) == 0) {
            response = hlsAnswer(request);
        } else if (path.rfind("/dash/", 0) == 0) {
            response = dashAnswer(request);
        } else if (path.rfind("/realweb/", 0) == 0 && !m_options.sharedFolder.empty()) {
            response = sharedFile(path.substr(9));
        } else if (path.rfind("/web/", 0) == 0) {
            response = webPage(request);
        } else if (path.rfind("/played/", 0) == 0) {
            response = playedPage(request);
        } else if (path.rfind("/subs/", 0) == 0) {
            response = subtitlePage(request);
        } else if (path.rfind("/media/", 0) == 0) {
            const std::string name = path.substr(7);
            response.body = mediaBytes(name);
            if (response.body.empty()) {
                response = notFound();
            } else {
                response.headers = {{"Content-Type", mediaContentType(name)}};
            }
        } else if (path.rfind("/bytes/", 0) == 0 && path.size() > 7 &&
                   path.find_first_not_of("0123456789", 7) == std::string::npos) {
            // A stream of any size, for measuring downloads.
            response.headers = {{"Content-Type", "application/octet-stream"}};
            response.generatedBytes = std::stoull(path.substr(7));
        } else if (path == "/files/vidudoz/test.txt") {
            response.headers = {{"Content-Type", "text/plain"}};
            response.body = "12345";
        } else if (path == "/clipvane.htm") {
            response = html(
                200, "OK",
                "<html><head><title>Clipvane 1.0</title></head>\r\n<body><h1>Clipvane 1.0</h1>\r\n"
                "<p>Saves clips from video pages as AVI files.</p></body></html>\r\n");
        } else if (path == "/divx/DivXInstaller.exe") {
            response.headers = {{"Content-Type", "application/octet-stream"}};
            // A 4096-byte body: "MZ" followed by 4094 zero bytes.
            response.body = std::string("MZ") + std::string(4094, '\0');
        } else {
            response = notFound();
        }
    }

    {
        // Prefix plans are matched against the full target and applied after routing, so they
        // override the plan of a routed answer too.
        std::lock_guard lock(m_mutex);
        for (const auto& [prefix, plan] : m_faults)
            if (target.rfind(prefix, 0) == 0)
                response.plan = plan;
    }
    // Range handling comes last, so it sees the final plan and can act on PartOnPlain and CutOnce.
    return withRange(request, std::move(response));
}

// "Range: bytes=N-" on a whole answer: the rest from N on, as 206 with its
// Content-Range; a start past the end is 416. Other range forms are not
// ours to serve and get the whole body.
Response Server::withRange(const RecordedRequest& request, Response response)
{
    const std::optional<std::string> range = request.header("Range");
    // Without a Range header, a 200 body of more than one byte comes back as its first half: a
    // 10-byte body gives half 5, "Content-Range: bytes 0-4/10" and five bytes of body.
    if (!range && response.plan.fault == Fault::PartOnPlain && response.status == 200 &&
        !response.generatedBytes && response.body.size() > 1) {
        // The first half only, as if a range had been asked for.
        const std::size_t half = response.body.size() / 2;
        response.status = 206;
        response.reason = "Partial Content";
        response.headers.emplace_back("Content-Range", "bytes 0-" + std::to_string(half - 1) + "/" +
                                                           std::to_string(response.body.size()));
        response.body.resize(half);
        // The plan is spent here; send then writes the half normally.
        response.plan = {};
        return response;
    }
    // Removed even when it did not apply, so the fault never reaches send.
    if (response.plan.fault == Fault::PartOnPlain)
        response.plan = {};
    // A file served by ranges names its version, as servers do: a range
    // asked for "if it is still this version" is served only then.
    if (response.servesRanges && response.status == 200 && !response.generatedBytes &&
        !response.contentLength && !response.omitLength) {
        char tag[32];
        std::snprintf(tag, sizeof tag, "\"%zx-%zx\"", response.body.size(),
                      std::hash<std::string>{}(response.body));
        response.headers.emplace_back("ETag", tag);
        // An If-Range that does not match the tag ends handling here: the whole body goes out as
        // 200 even though a range was asked for.
        if (const auto ifRange = request.header("If-Range"); ifRange && *ifRange != tag)
            return response;
    }
    // Ranges are served only for a 200 that allows them and whose length is the real one, neither
    // overridden nor omitted.
    if (!range || !response.servesRanges || response.status != 200 || response.contentLength ||
        response.omitLength)
        return response;
    // "bytes=FROM-" or "bytes=FROM-LAST".
    const std::string prefix = "bytes=";
    // The first dash splits the header: "bytes=100-199" gives "100" and "199", "bytes=100-" gives
    // "100" and nothing.
    const auto dash = range->find('-');
    if (range->rfind(prefix, 0) != 0 || dash == std::string::npos)
        return response;
    const std::string digits = range->substr(prefix.size(), dash - prefix.size());
    const std::string lastDigits = range->substr(dash + 1);
    // At most 18 digits keeps stoull inside 64 bits; a suffix range such as "bytes=-500" has no
    // start digits and gets the whole body.
    auto number = [](const std::string& d) {
        return !d.empty() && d.size() <= 18 &&
               d.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!number(digits) || (!lastDigits.empty() && !number(lastDigits)))
        return response;
    const std::uint64_t from = std::stoull(digits);
    const std::uint64_t whole =
        response.generatedBytes ? *response.generatedBytes : response.body.size();
    // size is one past the last byte to send: with 1000 bytes, "bytes=100-199" gives 200 and
    // "Content-Range: bytes 100-199/1000", while "bytes=100-" gives 1000 and "bytes 100-999/1000".
    std::uint64_t size = whole;
    if (!lastDigits.empty())
        size = std::min<std::uint64_t>(whole, std::stoull(lastDigits) + 1);
    // A start at or past either end is refused; the Content-Range then reports size, which equals
    // the whole length unless a last byte was given.
    if (from >= whole || from >= size) {
        Response refused = html(416, "Range Not Satisfiable", "");
        refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return refused;
    }
    response.status = 206;
    response.reason = "Partial Content";
    response.headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                       std::to_string(size - 1) + "/" +
                                                       std::to_string(whole));
    if (response.generatedBytes) {
        // Generated answers keep their offset, so the part carries exactly the bytes the whole
        // stream has there.
        response.generatedFrom = from;
        response.generatedBytes = size - from;
    } else {
        response.body = response.body.substr(from, size - from);
    }
    // Cut once: the retry is served whole.
    if (response.plan.fault == Fault::CutOnce)
        response.plan = {};
    return response;
}

Response Server::sharedFile(const std::string& name)
{
    // Real material, served as it was captured.
    if (name.find("..") != std::string::npos)
        return notFound();
    const std::string path = m_options.sharedFolder + "/" + name;
    struct stat st
    {
    };
    // Only regular files are served; folders and missing names get 404.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return notFound();
    Response r;
    r.headers = {
        {"Content-Type", name.ends_with(".m3u8") ? "application/vnd.apple.mpegurl" : "video/mp2t"}};
    r.body = ReadWhole(path);
    // Segments are sent at the configured rate when one is set; playlists always go out at once.
    if (m_hlsRate > 0 && name.ends_with(".ts"))
        r.bytesPerSecond = m_hlsRate;
    return r;
}

Response Server::webPage(const RecordedRequest& request)
{
    // The name after "/web/"; each page below is a fixed scenario returned whole as HTML.
    const std::string name = request.path().substr(5);
    // Wraps a head fragment and a body fragment in one complete UTF-8 document with an article
    // heading.
    auto page = [](const std::string& head, const std::string& body) {
        return html(
            200, "OK",
            "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n" +
                head + "</head>\r\n<body>\r\n<article>\r\n<h1>A page of today's web</h1>\r\n" +
                body + "\r\n</article>\r\n</body>\r\n</html>\r\n");
    };
    const std::string mp4 = address("/media/clip.mp4");
    if (name == "titled.html") { // the title a test chooses (?t= its bytes in hex), and a film
        const std::string hex = QueryValue(request.target(), "t");
        std::string title;
        // Hex pairs become bytes, an odd trailing digit is ignored: "?t=4869" gives the title
        // "Hi". The bytes are then escaped the way xmlEscape does for the attribute.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            title += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        std::string escaped;
        for (const char c : title) {
            switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
            }
        }
        return page("<meta property=\"og:title\" content=\"" + escaped + "\">\r\n",
                    "<video src=\"" + mp4 + "\"></video>");
    }
    // og:video names an HTML player page, while the secure address names the MP4 itself.
    if (name == "og.html") // a player page as og:video, the file as its secure address
        return page("<meta property=\"og:title\" content=\"Open Graph clip &amp; friends\">\r\n"
                    "<meta property=\"og:video\" content=\"" +
                        address("/web/player.html") +
                        "\">\r\n<meta property=\"og:video:type\" content=\"text/html\">\r\n"
                        "<meta property=\"og:video:secure_url\" content=\"" +
                        mp4 + "\">\r\n",
                    "<p>Watch it in the player.</p>");
    // The title has runs of spaces and a tab, and the stream address is relative to the site root.
    if (name == "twitter.html")
        return page("<meta name=\"twitter:title\" content=\"A   card with\t blanks\">\r\n"
                    "<meta name=\"twitter:player:stream\" content=\"/media/clip.mp4\">\r\n",
                    "<p>A card.</p>");
    // "../media/clip.webm" read relative to /web/ resolves to /media/clip.webm, and it sits in the
    // second item of the graph.
    if (name == "jsonld.html") // relative, inside @graph
        return page("<title>Not this title</title>\r\n<script type=\"application/ld+json\">"
                    "{\"@context\":\"https://schema.org\",\"@graph\":[{\"@type\":\"WebPage\"},"
                    "{\"@type\":\"VideoObject\",\"name\":\"JSON-LD clip\",\"contentUrl\":"
                    "\"../media/clip.webm\"}]}</script>\r\n",
                    "<p>Structured.</p>");
    if (name == "video.html") // WebM offered first, MP4 taken
        return page("<title>Video element &#8211; a test</title>\r\n",
                    "<video controls><source src=\"/media/clip.webm\" type=\"video/webm\">"
                    "<source src=\"/media/clip.mp4\" type=\"video/mp4\"></video>");
    // The base element moves relative addresses under /media/, so "clip.ts" resolves to
    // /media/clip.ts.
    if (name == "base.html")
        return page("<base href=\"/media/\">\r\n<title>Under a base</title>\r\n",
                    "<video><source src=\"clip.ts\" type=\"video/mp2t\"></video>");
    // src holds a placeholder that names no file; only data-src names the real one.
    if (name == "lazy.html")
        return page("<title>Lazy</title>\r\n",
                    "<video src=\"//:0\" data-src=\"/media/clip-vp8.webm\"></video>");
    // Two frames: a 1 by 1 advertisement, then the player page that holds the film.
    if (name == "embed.html")
        return page("<title>An embedded player</title>\r\n",
                    "<iframe src=\"/web/ad.html\" width=\"1\" height=\"1\"></iframe>"
                    "<iframe src=\"/web/player.html\" allowfullscreen></iframe>");
    if (name == "ad.html")
        return page("<title>Advertisement</title>\r\n", "<p>Buy things.</p>");
    if (name == "player.html")
        return page("<title>Player</title>\r\n", "<video src=\"/media/clip.mp4\"></video>");
    // The page frames itself, so a reader that follows frames must stop somewhere.
    if (name == "self.html")
        return page("<title>Myself</title>\r\n", "<iframe src=\"/web/self.html\"></iframe>");
    if (name == "article.html")
        return page("<title>Just words</title>\r\n", "<p>No video here.</p>");
    // og:video names an article page with no film in it.
    if (name == "htmlmedia.html") // names a page where a film should be
        return page("<meta property=\"og:video\" content=\"/web/article.html\">\r\n", "");
    if (name == "hls.html")
        return page("<title>A stream of segments</title>\r\n",
                    "<video><source src=\"/hls/ts/master.m3u8\" type=\"application/x-mpegURL\">"
                    "</video>");
    if (name == "jw.html") // the player is set up in a script
        return page("<title>A player set up in a script</title>\r\n",
                    "<div id=\"player\"></div><script>jwplayer(\"player\").setup({ file: "
                    "\"/media/clip.mp4\", image: \"/media/poster.jpg\" });</script>");
    if (name == "state.html") // the film's address only in the page's state
        return page("<title>A page of state</title>\r\n",
                    "<div id=\"root\"></div><script id=\"__NEXT_DATA__\" "
                    "type=\"application/json\">{\"props\":{\"video\":{\"playbackUrl\":"
                    "\"\\/media\\/clip.webm\"}}}</script>");
    if (name == "several.html") // a film, a teaser, another film and an embedded stream
        return page("<meta property=\"og:title\" content=\"Three clips and a player\">\r\n"
                    "<meta property=\"og:video\" content=\"/media/clip.mp4\">\r\n"
                    "<meta property=\"og:video:type\" content=\"video/mp4\">\r\n"
                    "<meta property=\"og:video:width\" content=\"640\">\r\n"
                    "<meta property=\"og:video:height\" content=\"360\">\r\n",
                    "<h2>Teaser</h2><video width=\"320\" height=\"180\" "
                    "src=\"/media/clip-vp8.webm\"></video>\r\n"
                    "<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\","
                    "\"@type\":\"VideoObject\",\"name\":\"The other film\",\"contentUrl\":"
                    "\"/media/clip.webm\",\"duration\":\"PT1M30S\",\"width\":\"1280\","
                    "\"height\":720}</script>\r\n"
                    "<h2>From elsewhere</h2><iframe src=\"/web/hls.html\"></iframe>");
    if (name == "dash.html")
        return page("<title>A manifest of segments</title>\r\n"
                    "<meta property=\"og:video\" content=\"/dash/timeline/manifest.mpd\">\r\n"
                    "<meta property=\"og:video:type\" content=\"application/dash+xml\">\r\n",
                    "<p>Watch it.</p>");
    // Each source uses a scheme other than http or https: file, data and javascript.
    if (name == "refused.html")
        return page("<title>Refused</title>\r\n",
                    "<video src=\"file:///etc/passwd\"><source src=\"data:video/mp4;base64,AAAA\">"
                    "<source src=\"javascript:alert(1)\"></video>");
    // Latin-1 bytes in the body, with the header's charset replaced to match them.
    if (name == "latin1.html") {
        Response r = html(200, "OK",
                          "<html><head><title>Caf\xE9 cr\xE8me &amp; more</title></head><body>"
                          "<video src=\"/media/clip.mp4\"></video></body></html>");
        r.headers = {{"Content-Type", "text/html; charset=ISO-8859-1"}};
        return r;
    }
    if (name == "turnaway.html") { // the service's request turned away, a browser's served
        // Only a User-Agent that is exactly "Mozilla" is refused; any other value, or none, gets
        // the page.
        if (request.header("User-Agent").value_or("") == "Mozilla")
            return html(403, "Forbidden", "<html><body>Forbidden</body></html>");
        return page("<title>Browsers only</title>\r\n", "<video src=\"/media/clip.mp4\"></video>");
    }
    if (name == "cookie.html") { // its media wants the page's cookie and the page as Referer
        Response r =
            page("<title>With a cookie</title>\r\n", "<video src=\"/web/guarded.mp4\"></video>");
        // The cookie is set for the whole site, so a later request for guarded.mp4 can send it
        // back.
        r.headers.emplace_back("Set-Cookie", "visit=v123; Path=/");
        return r;
    }
    if (name == "guarded.mp4") {
        const std::string cookie = request.header("Cookie").value_or("");
        const std::string referer = request.header("Referer").value_or("");
        // The Referer must equal the full address of cookie.html, scheme and port included, and
        // the cookie must contain visit=v123; otherwise the film is refused with 403.
        if (cookie.find("visit=v123") == std::string::npos ||
            referer != address("/web/cookie.html"))
            return html(403, "Forbidden", "<html><body>No cookie, no film</body></html>");
        Response r;
        r.headers = {{"Content-Type", "video/mp4"}};
        r.body = mediaBytes("clip.mp4");
        return r;
    }
    return notFound();
}

// The title appears raw inside the title element and escaped inside the paragraph; the clipId is
// written into the script call that starts the player.
Response Server::servicePage(const Clip& clip) const
{
    std::string top = "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n";
    std::string rest = "<title>" + clip.title + " - Yahoo! Video</title>\r\n</head>\r\n<body>\r\n" +
                       "<div id=\"player\"></div>\r\n<script type=\"text/javascript\">\r\n" +
                       "  y_up_eAutoStart('" + clip.clipId +
                       "', 'player', true);\r\n</script>\r\n" + "<p>" + xmlEscape(clip.title) +
                       "</p>\r\n</body>\r\n</html>\r\n";
    if (clip.plan.fault == Fault::NulBytes)
        top += std::string("<!-- \0 -->\r\n", 12);
    Response r = html(200, "OK", top + rest);
    // Lines of 1009 bytes each (3 + 1000 + 4 + 2) are added until the filler reaches 17 MiB.
    if (clip.plan.fault == Fault::HugePage) {
        std::string filler;
        const std::string line = "<p>" + std::string(1000, 'x') + "</p>\r\n";
        filler.reserve(std::size_t{17} * 1024 * 1024 + line.size());
        while (filler.size() < std::size_t{17} * 1024 * 1024)
            filler += line;
        r.body = top + rest + filler;
    }
    // Just within the size a document may have, and naming no clip: what
    // reading such a page costs, and nothing after it.
    constexpr std::size_t kHostile = 16 * 1024 * 1024 - 4096;
    if (clip.plan.fault == Fault::HugeTitle)
        r.body = "<html><head><title>" + std::string(kHostile, 'T') + "</title></head></html>\r\n";
    if (clip.plan.fault == Fault::ManyLines)
        r.body = std::string(kHostile, '\n') + "<title>Many lines</title>\r\n";
    if (clip.plan.fault == Fault::Late) {
        // Only Late and Drip put a plan on the page response: serve waits for Late, send drips the
        // body one byte per pause.
        r.plan = clip.plan;
        r.plan.pauseMs = 4000;
    }
    if (clip.plan.fault == Fault::Drip) {
        r.plan = clip.plan;
        r.plan.pauseMs = 1000; // a byte a second
    }
    return r;
}

// A single-node sequence for clip 1001 reads
// {"sequence":[{"nodeid":"7340012","streamid":"st-7340012","duration":4}]}.
Response Server::sequenceDocument(const Clip& clip) const
{
    if (clip.plan.fault == Fault::ErrorPage)
        return notFound();
    Response r;
    r.headers = {{"Content-Type", "text/plain"}};
    r.body = "{\"sequence\":[{\"nodeid\":\"" + clip.clipId + "\",\"streamid\":\"" + clip.streamId +
             "\",\"duration\":" + std::to_string(clip.seconds) + "}]}";
    return r;
}

Response Server::playlistDocument(const Clip& clip) const
{
    Response r;
    r.headers = {{"Content-Type", "text/xml"}};
    std::string stream = "<STREAM APP=\"\" FULLPATH=\"\" URLPREFIX=\"http://\" SERVER=\"" +
                         hostPort() + "\" PATH=\"" +
                         (clip.plan.fault == Fault::Moved ? "/moved" : "") + "/streams/" +
                         clip.streamId + ".flv\"";
    if (clip.plan.fault != Fault::MissingAttribute)
        stream += " QUERYSTRING=\"sig=" + clip.clipId + "&amp;t=flv\"";
    stream += "/>";
    r.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PLAYLIST version=\"1\">\r\n" + stream +
             "\r\n</PLAYLIST>\r\n";
    // The declaration names Shift_JIS, and the comment holds bytes that are not valid UTF-8.
    if (clip.plan.fault == Fault::ShiftJisPlaylist)
        // "douga" (a video) in a comment, as a regional service writes it.
        r.body = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<!-- \x93\xAE\x89\xE6 -->\r\n"
                 "<PLAYLIST version=\"1\">\r\n" +
                 stream + "\r\n</PLAYLIST>\r\n";
    // Cut in half, the document ends in the middle of its text and the closing tags are lost.
    if (clip.plan.fault == Fault::BrokenXml)
        r.body.resize(r.body.size() / 2);
    return r;
}

namespace {

// ffmpeg's sources for a clip of `seconds`: a test picture and a tone.
std::vector<std::string> testSources(int seconds, const std::string& size = "320x240",
                                     int rate = 15)
{
    // Input 0 is a test picture and input 1 a 440 Hz tone, both lasting the same number of
    // seconds; the later maps refer to them by these indexes.
    const std::string s = std::to_string(seconds);
    return {"-f", "lavfi",
            "-i", "testsrc=size=" + size + ":rate=" + std::to_string(rate) + ":duration=" + s,
            "-f", "lavfi",
            "-i", "sine=frequency=440:sample_rate=44100:duration=" + s};
}

// One file the server can make: its name under /media/, its content type and its encoder options;
// audio-only kinds map their own audio stream.
struct MediaKind
{
    const char* name;
    const char* contentType;
    std::vector<std::string> options; // after the sources, before the output
    bool video = true;
};

const std::vector<MediaKind>& mediaKinds()
{
    // Built once on first use and shared by every caller afterwards.
    static const std::vector<MediaKind> kinds = {
        {"clip.mp4",
         "video/mp4",
         {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
          "-movflags", "+faststart", "-f", "mp4"}},
        {"clip.webm",
         "video/webm",
         {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "300k", "-c:a",
          "libopus", "-f", "webm"}},
        {"clip-vp8.webm",
         "video/webm",
         {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "300k", "-c:a",
          "libvorbis", "-f", "webm"}},
        {"clip.ts",
         "video/mp2t",
         {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f",
          "mpegts"}},
        {"sound.m4a", "audio/mp4", {"-map", "1:a", "-c:a", "aac", "-f", "mp4"}, false},
        {"sound.webm", "audio/webm", {"-map", "1:a", "-c:a", "libopus", "-f", "webm"}, false},
    };
    return kinds;
}

} // namespace

std::vector<std::string> Server::mediaNames()
{
    std::vector<std::string> names;
    for (const MediaKind& kind : mediaKinds())
        names.emplace_back(kind.name);
    return names;
}

std::string Server::mediaContentType(const std::string& name)
{
    for (const MediaKind& kind : mediaKinds())
        if (name == kind.name)
            return kind.contentType;
    return "application/octet-stream";
}

// Every known name becomes a four-second clip cached as "media-" plus the name; an unknown name
// gives an empty string, which answer turns into 404.
std::string Server::mediaBytes(const std::string& name)
{
    for (const MediaKind& kind : mediaKinds()) {
        if (name != kind.name)
            continue;
        std::vector<std::string> args = testSources(4);
        // Video kinds take the picture from input 0 and the tone from input 1; audio-only kinds
        // bring their own map of input 1.
        if (kind.video) {
            args.insert(args.end(), {"-map", "0:v", "-map", "1:a"});
        }
        args.insert(args.end(), kind.options.begin(), kind.options.end());
        return cachedFile("media-" + name, args);
    }
    return {};
}

// A clip's stream is made once per streamId, lasting clip.seconds: FLV video and mono MP3 audio at
// 22050 Hz.
std::string Server::streamBytes(const Clip& clip)
{
    const std::string seconds = std::to_string(clip.seconds);
    return cachedFile(
        clip.streamId + ".flv",
        {"-f",   "lavfi",      "-i",   "testsrc=size=320x240:rate=15:duration=" + seconds,
         "-f",   "lavfi",      "-i",   "sine=frequency=440:sample_rate=22050:duration=" + seconds,
         "-c:v", "flv1",       "-q:v", "5",
         "-c:a", "libmp3lame", "-b:a", "64k",
         "-ac",  "1",          "-f",   "flv"});
}

// Called only with m_mutex held. A temporary folder is made at most once per server and remembered
// in m_ownCache; an mkdtemp failure yields an empty string, which callers treat as no cache.
std::string Server::cacheFolder()
{
    std::string folder = m_options.cacheFolder;
    if (folder.empty()) {
        if (m_ownCache.empty()) {
            char pattern[] = "/tmp/clipvane-standin-XXXXXX";
            if (!::mkdtemp(pattern))
                return {};
            m_ownCache = pattern;
        }
        folder = m_ownCache;
    }
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

std::string Server::cachedFile(const std::string& name, std::vector<std::string> ffmpegArguments)
{
    // The lock is held through the whole ffmpeg run, so other requests needing the mutex wait
    // until the file exists.
    std::lock_guard lock(m_mutex);
    if (auto it = m_streams.find(name); it != m_streams.end())
        return ReadWhole(it->second);
    const std::string folder = cacheFolder();
    if (folder.empty())
        return {};
    const std::string path = folder + "/" + name;
    struct stat st
    {
    };
    // A non-empty file already in the folder is reused, which lets a cache folder named in the
    // options carry files from run to run.
    if (::stat(path.c_str(), &st) != 0 || st.st_size == 0) {
        // Made beside and renamed: a stand-in stopped halfway leaves no half file.
        const std::string partial = path + ".part";
        // The output is named last and ends in ".part", so its format cannot be guessed from the
        // name; every caller passes -f for it.
        ffmpegArguments.push_back(partial);
        // A failed run or rename removes the partial file and returns empty, so the next request
        // tries again.
        if (!RunFfmpeg(ffmpegArguments, folder) || ::rename(partial.c_str(), path.c_str()) != 0) {
            ::unlink(partial.c_str());
            return {};
        }
    }
    // Remembered so that later requests only reread the file instead of checking the disk.
    m_streams[name] = path;
    return ReadWhole(path);
}

// Builds one named HLS set under the cache folder, once. The .made marker is written only after
// every step succeeded, so a set left half-built is deleted and made again from scratch.
std::string Server::hlsFolder(const std::string& kind)
{
    std::lock_guard lock(m_mutex);
    const std::string cache = cacheFolder();
    if (cache.empty())
        return {};
    std::string folder = cache + "/hls-" + kind;
    const std::string done = folder + "/.made";
    struct stat st
    {
    };
    if (::stat(done.c_str(), &st) == 0)
        return folder;
    std::system(("rm -rf '" + folder + "'").c_str());
    ::mkdir(folder.c_str(), 0700);
    const int seconds = m_hlsSeconds;
    auto sources = [seconds](const std::string& size) {
        return std::vector<std::string>{
            "-f", "lavfi",
            "-i", "testsrc=size=" + size + ":rate=25:duration=" + std::to_string(seconds),
            "-f", "lavfi",
            "-i", "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds)};
    };
    auto hls = [&](const std::string& size, const std::string& name, std::vector<std::string> extra,
                   bool video = true, bool audio = true) {
        std::vector<std::string> a = sources(size);
        if (video)
            a.insert(a.end(), {"-map", "0:v", "-c:v", "libx264", "-preset", "ultrafast", "-g", "50",
                               "-pix_fmt", "yuv420p"});
        if (audio)
            a.insert(a.end(), {"-map", "1:a", "-c:a", "aac", "-b:a", "96k"});
        a.insert(a.end(), {"-f", "hls", "-hls_time", "2", "-hls_playlist_type", "vod",
                           "-hls_list_size", "0"});
        a.insert(a.end(), extra.begin(), extra.end());
        a.push_back(name + ".m3u8");
        return RunFfmpeg(a, folder);
    };
    bool made = false;
    // Two variants, a small one and one at m_hlsSize, under a master that also carries an I-frame
    // line, an unknown tag and a quoted resolution.
    if (kind == "ts") {
        made = hls("320x180", "lo", {"-hls_segment_filename", "lo_%d.ts"}) &&
               hls(m_hlsSize, "hi",
                   // Constant rate, as a service's encoder gives it: testsrc
                   // alone would take a fraction of the bytes a real film does.
                   {"-b:v", "2400k", "-minrate", "2400k", "-maxrate", "2400k", "-bufsize", "4800k",
                    "-x264-params", "nal-hrd=cbr", "-hls_segment_filename", "hi_%d.ts"}) &&
               WriteWhole(folder + "/master.m3u8",
                          "#EXTM3U\n#EXT-X-VERSION:3\n"
                          "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=9000000,RESOLUTION=1920x1080,"
                          "URI=\"iframes.m3u8\"\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=320x180,"
                          "CODECS=\"avc1.42c00d,mp4a.40.2\"\nlo.m3u8\n\n"
                          "#EXT-X-MY-VENDOR-TAG:whatever\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=2500000,RESOLUTION=\"" +
                              m_hlsSize + "\",CODECS=\"avc1.4d401f,mp4a.40.2\"\nhi.m3u8\n");
    } else if (kind == "aes") {
        // ffmpeg's key info file holds the key's URI on the first line and the key file's path on
        // the second, so the playlist names key.bin relatively.
        made = WriteWhole(folder + "/key.bin", "0123456789abcdef") &&
               WriteWhole(folder + "/keyinfo", "key.bin\n" + folder + "/key.bin\n") &&
               hls("320x180", "index",
                   {"-hls_key_info_file", "keyinfo", "-hls_segment_filename", "seg_%d.ts"});
    } else if (kind == "single") {
        // One file for the whole stream, with the playlist addressing it by byte ranges.
        made = hls("320x180", "index", {"-hls_flags", "single_file"});
    } else if (kind == "fmp4") {
        made = hls("320x180", "index",
                   {"-hls_segment_type", "fmp4", "-hls_fmp4_init_filename", "init.mp4",
                    "-hls_segment_filename", "seg_%d.m4s"});
    } else if (kind == "sound") {
        // Separate video-only and audio-only playlists; the master names a second audio rendition,
        // none.m3u8, which is never written, so requesting it gives 404.
        made =
            hls("320x180", "video", {"-hls_segment_filename", "v_%d.ts"}, true, false) &&
            hls("320x180", "sound", {"-hls_segment_filename", "a_%d.ts"}, false, true) &&
            WriteWhole(folder + "/master.m3u8",
                       "#EXTM3U\n#EXT-X-VERSION:3\n"
                       "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"Other\",URI=\"none.m3u8\","
                       "LANGUAGE=\"de\"\n"
                       "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"English\",DEFAULT=YES,"
                       "URI=\"sound.m3u8\",LANGUAGE=\"en\"\n"
                       "#EXT-X-STREAM-INF:BANDWIDTH=500000,RESOLUTION=320x180,AUDIO=\"aud\"\n"
                       "video.m3u8\n");
    }
    if (made)
        WriteWhole(done, "");
    return made ? folder : std::string();
}

Response Server::hlsAnswer(const RecordedRequest& request)
{
    // /hls/<kind>/<file>: files made by ffmpeg, and playlists written from
    // them to be refused or to fail.
    const std::string path = request.path().substr(5);
    const auto slash = path.find('/');
    if (slash == std::string::npos || path.find("..") != std::string::npos)
        return notFound();
    const std::string kind = path.substr(0, slash);
    const std::string file = path.substr(slash + 1);
    auto playlist = [](std::string text) {
        Response r;
        r.headers = {{"Content-Type", "application/vnd.apple.mpegurl"}};
        r.body = std::move(text);
        return r;
    };
    // Searching resumes after each inserted text, so a replacement that contains the searched text
    // is not replaced again.
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        for (auto at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    if (kind == "loop") // a master whose variant is itself
        return playlist("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000,RESOLUTION=320x180\n"
                        "master.m3u8\n");
    // Kinds written from a made one: its folder, what becomes of its playlist.
    std::string base = kind;
    // These kinds have no files of their own and read their playlists from the base set named
    // here.
    if (kind == "live" || kind == "sample-aes" || kind == "keyformat" || kind == "skd" ||
        kind == "gap" || kind == "missing")
        base = "ts";
    else if (kind == "badkey")
        base = "aes";
    else if (kind == "pastend")
        base = "single";
    const std::string folder = hlsFolder(base);
    if (folder.empty())
        return html(500, "Internal Server Error", "<html><body>no stream</body></html>\r\n");
    // In the ts set, index.m3u8 is served from the small variant's playlist.
    const std::string source = base == "ts" && file == "index.m3u8" ? "lo.m3u8" : file;
    std::string bytes = ReadWhole(folder + "/" + source);
    struct stat st
    {
    };
    // A missing or non-regular file gives 404 even though the read was already attempted.
    if (::stat((folder + "/" + source).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return notFound();
    if (!file.ends_with(".m3u8")) {
        Response r;
        // Anything not ending in .ts, such as init.mp4 or the .m4s segments, is labelled MP4.
        r.headers = {{"Content-Type", file.ends_with(".ts") ? "video/mp2t" : "video/mp4"}};
        r.body = std::move(bytes);
        if (m_hlsRate > 0)
            r.bytesPerSecond = m_hlsRate;
        return r;
    }
    // The made segments are one folder up for the written kinds.
    if (base != kind)
        bytes = replace(
            replace(replace(bytes, "lo_", "../" + base + "/lo_"), "seg_", "../" + base + "/seg_"),
            "index.ts", "../" + base + "/index.ts");
    // Each rewrite matches ffmpeg's playlist text exactly; if the expected line is absent, the
    // playlist is served unchanged.
    if (kind == "missing")
        bytes = replace(bytes, "../ts/lo_1.ts", "gone_1.ts");
    else if (kind == "live")
        bytes = replace(replace(bytes, "#EXT-X-ENDLIST\n", ""), "#EXT-X-PLAYLIST-TYPE:VOD\n", "");
    else if (kind == "sample-aes")
        bytes = replace(bytes, "#EXTINF", "#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k.bin\"\n#EXTINF");
    else if (kind == "keyformat")
        bytes = replace(bytes, "#EXT-X-MEDIA-SEQUENCE:0\n",
                        "#EXT-X-MEDIA-SEQUENCE:0\n#EXT-X-KEY:METHOD=AES-128,URI=\"k.bin\","
                        "KEYFORMAT=\"com.widevine.alpha\"\n");
    else if (kind == "skd")
        bytes = replace(bytes, "#EXT-X-MEDIA-SEQUENCE:0\n",
                        "#EXT-X-MEDIA-SEQUENCE:0\n#EXT-X-KEY:METHOD=AES-128,URI=\"skd://k\"\n");
    else if (kind == "gap")
        bytes =
            replace(bytes, "#EXT-X-MEDIA-SEQUENCE:0\n", "#EXT-X-MEDIA-SEQUENCE:0\n#EXT-X-GAP\n");
    else if (kind == "badkey")
        bytes = replace(bytes, "URI=\"key.bin\"", "URI=\"/web/article.html\"");
    else if (kind == "pastend") {
        // Only the last byte range is changed, to an offset far past the end of the single file.
        const auto at = bytes.rfind("#EXT-X-BYTERANGE:");
        if (at != std::string::npos)
            bytes.replace(at, bytes.find('\n', at) - at, "#EXT-X-BYTERANGE:50000@99999999");
    }
    return playlist(std::move(bytes));
}

void Server::send(Link& link, const Response& response)
{
    // Endless answers carry no Content-Length and ignore the response's own headers: the body is
    // followed by generated bytes in 64 KiB pieces until the client stops reading or the server
    // stops.
    if (response.plan.fault == Fault::Endless) {
        const std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                                 response.reason + "\r\nConnection: close\r\n\r\n";
        if (!writeAll(link, head.data(), head.size()) ||
            !writeAll(link, response.body.data(), response.body.size()))
            return;
        std::string chunk(std::size_t{64} * 1024, '\0');
        for (std::uint64_t at = 0; !stopping(); at += chunk.size()) {
            for (std::size_t i = 0; i < chunk.size(); ++i)
                chunk[i] = GeneratedByte(at + i);
            if (!writeAll(link, chunk.data(), chunk.size()))
                return; // the client has had enough
        }
        return;
    }
    std::string head =
        "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers)
        head.append(name).append(": ").append(value).append("\r\n");
    // The announced length is the override if one is set, otherwise the generated count or the
    // body size.
    const std::string size =
        std::to_string(response.generatedBytes ? *response.generatedBytes : response.body.size());
    if (!response.omitLength)
        head += "Content-Length: " + response.contentLength.value_or(size) + "\r\n";
    head += "Connection: close\r\n\r\n";
    // The head goes out one byte per pause; the body then follows in whatever way the rest of the
    // plan says.
    if (response.plan.fault == Fault::DripHeaders) {
        for (std::size_t at = 0; at < head.size(); ++at) {
            if (stopping() || !writeAll(link, head.data() + at, 1))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(response.plan.pauseMs));
        }
    } else if (!writeAll(link, head.data(), head.size())) {
        return;
    }

    if (response.generatedBytes) {
        // A cut generated stream stops at afterBytes even though the head announced more.
        std::uint64_t sent = *response.generatedBytes;
        if (response.plan.fault == Fault::Cut || response.plan.fault == Fault::CutOnce)
            sent = std::min<std::uint64_t>(sent, response.plan.afterBytes);
        std::string chunk(std::size_t{256} * 1024, '\0');
        for (std::uint64_t at = 0; at < sent && !stopping();) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), sent - at));
            for (std::size_t i = 0; i < n; ++i)
                chunk[i] = GeneratedByte(response.generatedFrom + at + i);
            if (!writeAll(link, chunk.data(), n))
                return;
            at += n;
        }
        return;
    }

    const std::string& body = response.body;
    const FaultPlan& plan = response.plan;
    switch (plan.fault) {
    case Fault::Slow:
        // Sends pieceBytes at a time with a pause after each, the last piece being whatever
        // remains.
        for (std::size_t at = 0; at < body.size() && !stopping(); at += plan.pieceBytes) {
            if (!writeAll(link, body.data() + at, std::min(plan.pieceBytes, body.size() - at)))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(plan.pauseMs));
        }
        return;
    case Fault::Drip:
        for (std::size_t at = 0; at < body.size() && !stopping(); ++at) {
            if (!writeAll(link, body.data() + at, 1))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(plan.pauseMs));
        }
        return;
    case Fault::Stall: {
        // Sends the first afterBytes and then nothing, while the connection stays open.
        writeAll(link, body.data(), std::min(plan.afterBytes, body.size()));
        // Silence until the client gives up or the server stops.
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (!stopping() && std::chrono::steady_clock::now() < end) {
            // Polls the raw socket, not the TLS session; a peek that returns zero or an error
            // means the client has closed, and the wait ends there.
            pollfd p{link.fd, POLLIN | POLLRDHUP, 0};
            if (::poll(&p, 1, 100) > 0) {
                char byte;
                if (::recv(link.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0)
                    return;
            }
        }
        return;
    }
    case Fault::Cut:
    case Fault::CutOnce:
        // The rest of the body is never sent; serve then closes the connection, so the client
        // receives fewer bytes than Content-Length announced.
        writeAll(link, body.data(), std::min(plan.afterBytes, body.size()));
        return;
    default:
        if (response.bytesPerSecond > 0) {
            // As a server that gives each connection its share of a line.
            const auto began = std::chrono::steady_clock::now();
            constexpr std::size_t kPiece = std::size_t{16} * 1024;
            for (std::size_t at = 0; at < body.size() && !stopping(); at += kPiece) {
                // Each 16 KiB piece is due at its offset divided by the rate: at 1000000 bytes a
                // second the piece at 163840 is due 163.84 ms after the start. Sleeping until a
                // due time, rather than for a fixed pause, keeps time spent writing from lowering
                // the rate.
                const auto due = began + std::chrono::microseconds(static_cast<std::int64_t>(
                                             static_cast<double>(at) * 1e6 /
                                             static_cast<double>(response.bytesPerSecond)));
                std::this_thread::sleep_until(due);
                if (!writeAll(link, body.data() + at, std::min(kPiece, body.size() - at)))
                    return;
            }
            return;
        }
        writeAll(link, body.data(), body.size());
    }
}

// Builds one named DASH set under the cache folder, once, with the same .made marker scheme as
// hlsFolder; an unknown kind makes nothing and yields an empty string.
std::string Server::dashFolder(const std::string& kind)
{
    std::lock_guard lock(m_mutex);
    const std::string cache = cacheFolder();
    if (cache.empty())
        return {};
    std::string folder = cache + "/dash-" + kind;
    const std::string done = folder + "/.made";
    struct stat st
    {
    };
    if (::stat(done.c_str(), &st) == 0)
        return folder;
    std::system(("rm -rf '" + folder + "'").c_str());
    ::mkdir(folder.c_str(), 0700);
    const std::string seconds = std::to_string(m_hlsSeconds);
    // Keyframes every 50 frames at 25 fps fall every 2 seconds, matching the 2-second segments;
    // video and audio go into separate adaptation sets.
    std::vector<std::string> a = {
        "-f", "lavfi", "-i", "testsrc=size=" + m_hlsSize + ":rate=25:duration=" + seconds, "-f",
        "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + seconds, "-map", "0:v",
        "-map", "1:a", "-c:v", "libx264", "-preset", "ultrafast", "-g", "50", "-pix_fmt", "yuv420p",
        // The rate of the HLS ladder's top: the two
        // kinds weigh the same in the benchmarks.
        "-b:v", "2400k", "-minrate", "2400k", "-maxrate", "2400k", "-bufsize", "4800k",
        "-x264-params", "nal-hrd=cbr", "-c:a", "aac", "-b:a", "96k", "-f", "dash", "-seg_duration",
        "2", "-adaptation_sets", "id=0,streams=v id=1,streams=a"};
    bool made = false;
    if (kind == "timeline") {
        a.insert(a.end(), {"-use_template", "1", "-use_timeline", "1", "manifest.mpd"});
        made = RunFfmpeg(a, folder);
    } else if (kind == "number") {
        a.insert(a.end(), {"-use_template", "1", "-use_timeline", "0", "manifest.mpd"});
        made = RunFfmpeg(a, folder);
    } else if (kind == "list") {
        // One file a representation, its segments named by byte ranges;
        // beside it the same files as single files (SegmentBase), and
        // manifests to be refused.
        a.insert(a.end(),
                 {"-use_template", "0", "-use_timeline", "0", "-single_file", "1", "manifest.mpd"});
        const std::string total = "PT" + seconds + "S";
        // The extra text goes inside the AdaptationSet's start tag. For protected.mpd it opens
        // with ">" and ends with "/", so with the ">" that follows it becomes a complete
        // ContentProtection child. Only video types receive a width and a height.
        auto set = [](const char* type, const char* id, const char* extra, const char* body) {
            return std::string("<AdaptationSet mimeType=\"") + type + "\"" + extra +
                   "><Representation id=\"" + id + "\" bandwidth=\"100000\"" +
                   (type[0] == 'v' ? " width=\"640\" height=\"360\"" : "") + ">" + body +
                   "</Representation></AdaptationSet>";
        };
        // base.mpd gives each single file fixed index and initialization ranges, live.mpd is a
        // dynamic manifest with numbered segments, and protected.mpd marks its video as encrypted;
        // each is written only after ffmpeg succeeded.
        made = RunFfmpeg(a, folder) &&
               WriteWhole(folder + "/base.mpd",
                          "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
                          "type=\"static\" mediaPresentationDuration=\"" +
                              total + "\"><Period>" +
                              set("video/mp4", "0", "",
                                  "<BaseURL>manifest-stream0.mp4</BaseURL><SegmentBase "
                                  "indexRange=\"800-899\"><Initialization range=\"0-799\"/>"
                                  "</SegmentBase>") +
                              set("audio/mp4", "1", "",
                                  "<BaseURL>manifest-stream1.mp4</BaseURL><SegmentBase "
                                  "indexRange=\"700-799\"><Initialization range=\"0-699\"/>"
                                  "</SegmentBase>") +
                              "</Period></MPD>\n") &&
               WriteWhole(folder + "/live.mpd",
                          "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
                          "type=\"dynamic\" availabilityStartTime=\"2026-01-01T00:00:00Z\">"
                          "<Period start=\"PT0S\">" +
                              set("video/mp4", "0", "",
                                  "<SegmentTemplate media=\"live-$Number$.m4s\" duration=\"2\"/>") +
                              "</Period></MPD>\n") &&
               WriteWhole(
                   folder + "/protected.mpd",
                   "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
                   "type=\"static\" mediaPresentationDuration=\"" +
                       total + "\"><Period>" +
                       set("video/mp4", "0",
                           "><ContentProtection schemeIdUri=\"urn:mpeg:dash:mp4protection:2011\""
                           " value=\"cenc\"/",
                           "<BaseURL>manifest-stream0.mp4</BaseURL>") +
                       "</Period></MPD>\n");
    }
    if (made)
        WriteWhole(done, "");
    return made ? folder : std::string();
}

Response Server::dashAnswer(const RecordedRequest& request)
{
    // /dash/<kind>/<file>: manifests and segments made by ffmpeg, and
    // manifests written beside them to be refused.
    const std::string path = request.path().substr(6);
    const auto slash = path.find('/');
    if (slash == std::string::npos || path.find("..") != std::string::npos)
        return notFound();
    const std::string folder = dashFolder(path.substr(0, slash));
    const std::string file = path.substr(slash + 1);
    if (folder.empty() || file.empty() || file.find('/') != std::string::npos)
        return notFound();
    Response r;
    // Built per request from the set's manifest: two text adaptation sets are inserted before its
    // last closing Period, pointing at /subs/fr.vtt and /subs/es.ttml.
    if (file == "subtitled.mpd") {
        // The stream with two text sets beside it: WebVTT and TTML.
        r.body = ReadWhole(folder + "/manifest.mpd");
        const auto end = r.body.rfind("</Period>");
        if (end == std::string::npos)
            return notFound();
        r.body.insert(end, "<AdaptationSet contentType=\"text\" mimeType=\"text/vtt\" lang=\"fr\">"
                           "<Role schemeIdUri=\"urn:mpeg:dash:role:2011\" value=\"subtitle\"/>"
                           "<Representation id=\"fr\" bandwidth=\"256\">"
                           "<BaseURL>/subs/fr.vtt</BaseURL></Representation></AdaptationSet>"
                           "<AdaptationSet contentType=\"text\" mimeType=\"application/ttml+xml\" "
                           "lang=\"es\"><Representation id=\"es\" bandwidth=\"256\">"
                           "<BaseURL>/subs/es.ttml</BaseURL></Representation></AdaptationSet>");
        r.headers = {{"Content-Type", "application/dash+xml"}};
        return r;
    }
    r.body = ReadWhole(folder + "/" + file);
    // A missing or empty file gives 404.
    if (r.body.empty())
        return notFound();
    r.headers = {{"Content-Type", file.ends_with(".mpd") ? "application/dash+xml" : "video/mp4"}};
    // Segments are sent at the configured rate when one is set; manifests always go out at once.
    if (m_hlsRate > 0 && !file.ends_with(".mpd"))
        r.bytesPerSecond = m_hlsRate;
    return r;
}

} // namespace clipvane::standin
