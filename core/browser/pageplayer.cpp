/*
 * Loads one web page in a headless browser engine and records what it played: the media it
 * fetched, the page's final address, its markup, its cookies and whether it asked for protected
 * playback. PlayPage finds an engine and gives the address to a Player, which starts the engine
 * with a fresh temporary profile and runs a private event loop until the engine ends. Commands
 * leave through call; received and handle match answers to them by id and pass events to event,
 * which fills the result. A periodic tick decides when the page is done and calls finish, which
 * gathers markup and cookies before closing the engine.
 */
#include "core/browser/pageplayer.h"

#include "core/base/asciicase.h"
#include "platform/browserengine.h"
#include "platform/childprocess.h"
#include "platform/folders.h"
#include "platform/loopexecutor.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

namespace clipvane {

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The page calls this when it asks for protected playback: the engine
// tells us through a binding, without the page's scripts being changed.
constexpr const char* kProtectedBinding = "__clipvaneAskedForKeys";
// Run in every new document. It replaces requestMediaKeySystemAccess with a wrapper that first
// calls the binding, then calls the page's own function or, if there is none, rejects as an
// unsupported key system.
constexpr const char* kWatchKeyRequests =
    "(() => { const n = Navigator.prototype; const ask = n.requestMediaKeySystemAccess;"
    " const report = () => { try { window.__clipvaneAskedForKeys('1'); } catch (e) {} };"
    " n.requestMediaKeySystemAccess = function () { report();"
    " return typeof ask === 'function' ? ask.apply(this, arguments)"
    " : Promise.reject(new DOMException('Unsupported keySystem', 'NotSupportedError')); };"
    " })();";

// How long the engine may take to quit once asked, and to answer the last
// questions about the page, before it is ended.
constexpr int kGoodbyeMilliseconds = 1500;
// How often tick checks the stop flag and the page's bounds.
constexpr int kTickMilliseconds = 50;
constexpr const char* kProfilePrefix = "clipvane-engine-";

bool IsWebAddress(const std::string& address)
{
    const std::string lower = AsciiLower(address.substr(0, 8));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// The engine runs headless, takes commands over a pipe instead of a port, keeps all its state in
// the given profile and starts on a blank page. The page to play is opened later in a target of
// its own.
std::vector<std::string> EngineArguments(const std::string& profile)
{
    std::vector<std::string> arguments = {
        "--headless",
        "--remote-debugging-pipe",
        "--user-data-dir=" + profile,
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-extensions",
        "--disable-component-extensions-with-background-pages",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-default-apps",
        "--disable-sync",
        "--disable-breakpad",
        "--disable-crash-reporter",
        "--password-store=basic",
        "--use-mock-keychain",
        "--mute-audio",
        "--autoplay-policy=no-user-gesture-required",
        "--disable-notifications",
        "--deny-permission-prompts",
        "--block-new-web-contents",
        "--window-size=1280,720",
    };
    // The engine refuses to start its sandbox as root; only then is it off.
    if (!platform::BrowserSandboxPossible())
        arguments.emplace_back("--no-sandbox");
    arguments.emplace_back("about:blank");
    return arguments;
}

// The Netscape cookie-file line of one cookie the engine reports.
std::string CookieLine(const Json& cookie)
{
    // The fields in order are: domain, whether subdomains match (a leading dot), path, secure,
    // expiry in whole seconds with 0 for none, name and value. httpOnly cookies carry the
    // #HttpOnly_ prefix.
    const std::string domain = cookie.value("domain", "");
    const bool subdomains = !domain.empty() && domain.front() == '.';
    const double expires = cookie.value("expires", -1.0);
    std::string line = cookie.value("httpOnly", false) ? "#HttpOnly_" : "";
    line += domain + "\t" + (subdomains ? "TRUE" : "FALSE") + "\t" + cookie.value("path", "/") +
            "\t" + (cookie.value("secure", false) ? "TRUE" : "FALSE") + "\t" +
            std::to_string(expires > 0 ? static_cast<long long>(expires) : 0) + "\t" +
            cookie.value("name", "") + "\t" + cookie.value("value", "");
    return line;
}

// Matches the header name ignoring ASCII case. Headers that are not an object, or a match whose
// value is not a string, give empty text.
std::string HeaderOf(const Json& headers, const std::string& name)
{
    if (!headers.is_object())
        return {};
    for (const auto& [key, value] : headers.items()) {
        if (AsciiLower(key) == AsciiLower(name) && value.is_string())
            return value.get<std::string>();
    }
    return {};
}

// One page played in one engine, on the calling thread's own loop.
class Player
{
public:
    // m_ticker is built on m_loop, which is why m_loop is declared before it.
    Player(std::string address, const StopFlag& stop, const PlayBounds& bounds)
        : m_address(std::move(address)), m_stop(stop), m_bounds(bounds), m_ticker(m_loop)
    {
    }

    PlayedPage run(const std::string& engine)
    {
        // A profile left by a program killed while its engine ran: no
        // engine lives that long, so it is nobody's now.
        platform::RemoveOldTemporaryFolders(kProfilePrefix, 600);
        // Each run gets a profile folder of its own, removed again on every return path once it
        // exists.
        auto profile = platform::MakeTemporaryFolder(kProfilePrefix);
        if (!profile) {
            m_result.outcome = PlayedPage::Outcome::EngineFailed;
            m_result.message = profile.errorText();
            return std::move(m_result);
        }
        m_profile = profile.value();
        platform::ChildProcess::Options options;
        options.messagePipe = true;
        platform::ChildProcess::Events events;
        // Only the message pipe matters; anything the engine writes on its other channels is
        // dropped.
        events.output = [this](platform::ChildProcess::Channel channel, std::string_view bytes) {
            if (channel == platform::ChildProcess::Channel::Messages)
                received(bytes);
        };
        // The engine's end, for whatever reason, quits the loop that run is waiting on.
        events.ended = [this](int) { engineEnded(); };
        auto started = platform::ChildProcess::start(m_loop, engine, EngineArguments(m_profile),
                                                     options, std::move(events));
        if (!started) {
            platform::RemoveFolderTree(m_profile);
            m_result.outcome = PlayedPage::Outcome::EngineFailed;
            m_result.message = "The browser engine cannot be started. " + started.errorText();
            return std::move(m_result);
        }
        m_engine = std::move(started).value();
        m_started = Clock::now();
        m_lastRequest = m_started;
        // The ticker starts before the first command, so the stop flag and the time bound apply
        // even if the engine never answers.
        m_ticker.start(kTickMilliseconds, true, [this] { tick(); });
        begin();
        // Blocks until engineEnded quits the loop; everything else happens in callbacks from here.
        m_loop.run();
        m_ticker.stop();
        m_engine.reset(); // ended already, or ended now with all it started
        platform::RemoveFolderTree(m_profile);
        return std::move(m_result);
    }

private:
    using Answer = std::function<void(const Json& result, bool failed)>;

    // Each command gets the next id, and an answer callback, if given, waits in m_answers under
    // that id. Once m_gone is set nothing more is sent.
    void call(const std::string& method, Json params, const std::string& session,
              Answer answer = {})
    {
        if (m_gone)
            return;
        const int id = ++m_lastId;
        Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
        if (!session.empty())
            message["sessionId"] = session;
        if (answer)
            m_answers.emplace(id, std::move(answer));
        std::string bytes = message.dump();
        // The engine's pipe separates messages with a NUL byte, so each message is sent with one
        // at its end.
        bytes.push_back('\0');
        if (!m_engine->sendMessages(bytes))
            broken("The browser engine stopped listening.");
    }

    // Bytes arrive in arbitrary pieces. Each complete NUL-terminated message is parsed and
    // handled, and the unfinished tail stays in m_incoming for the next call.
    void received(std::string_view bytes)
    {
        m_incoming.append(bytes);
        std::size_t start = 0;
        for (std::size_t end = m_incoming.find('\0'); end != std::string::npos;
             end = m_incoming.find('\0', start)) {
            // Parsed without exceptions: text that is not valid JSON yields a discarded value,
            // which is not an object and is skipped.
            const Json message =
                Json::parse(m_incoming.begin() + static_cast<std::ptrdiff_t>(start),
                            m_incoming.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
            start = end + 1;
            if (message.is_object())
                handle(message);
            // Stops at once when a handler has ended the engine, leaving later messages unhandled.
            if (m_gone)
                break;
        }
        m_incoming.erase(0, start);
    }

    void handle(const Json& message)
    {
        if (message.contains("id")) {
            // An id without a waiting callback, from a command sent without one, is ignored.
            const auto it = m_answers.find(message.value("id", 0));
            if (it == m_answers.end())
                return;
            // Taken out of the map before it runs, since the callback may use call and change
            // m_answers.
            const Answer answer = std::move(it->second);
            m_answers.erase(it);
            const bool failed = message.contains("error");
            answer(failed ? message["error"] : message.value("result", Json::object()), failed);
            return;
        }
        const std::string method = message.value("method", "");
        const Json params = message.value("params", Json::object());
        const std::string session = message.value("sessionId", "");
        event(method, params, session);
    }

    // The browser's settings, then the page's target, then the page.
    void begin()
    {
        // The engine's user agent, with the headless marker turned into the plain browser name, is
        // kept for every later session's agent override.
        call("Browser.getVersion", Json::object(), {}, [this](const Json& version, bool) {
            std::string agent = version.value("userAgent", "");
            // A headless engine names itself; sites turn that away.
            if (const auto at = agent.find("HeadlessChrome"); at != std::string::npos)
                agent.replace(at, 14, "Chrome");
            m_result.userAgent = agent;
            m_result.milestones.engineReady = sinceStart();
        });
        // Downloads the page starts are refused.
        call("Browser.setDownloadBehavior", {{"behavior", "deny"}}, {});
        call("Target.setDiscoverTargets", {{"discover", true}}, {});
        // The page is played in a target of its own. The answer leads to attaching with a flat
        // session and preparing that session, and only then to navigating.
        call("Target.createTarget", {{"url", "about:blank"}}, {},
             [this](const Json& created, bool failed) {
                 if (failed) {
                     broken("The browser engine opened no page.");
                     return;
                 }
                 m_target = created.value("targetId", "");
                 call("Target.attachToTarget", {{"targetId", m_target}, {"flatten", true}}, {},
                      [this](const Json& attached, bool failedToo) {
                          if (failedToo) {
                              broken("The browser engine let no one watch its page.");
                              return;
                          }
                          m_session = attached.value("sessionId", "");
                          prepare(m_session, [this] { navigate(); });
                      });
             });
    }

    // What every page and frame of ours is watched with.
    void prepare(const std::string& session, std::function<void()> then)
    {
        call("Network.enable", Json::object(), session);
        // Only the web: no local file, no browser page, no other protocol.
        call("Network.setBlockedURLs",
             {{"urls",
               {"file:*", "ftp:*", "chrome:*", "chrome-extension:*", "chrome-untrusted:*",
                "devtools:*", "filesystem:*", "view-source:*"}}},
             session);
        // Left out while Browser.getVersion has not yet answered.
        if (!m_result.userAgent.empty())
            call("Network.setUserAgentOverride", {{"userAgent", m_result.userAgent}}, session);
        call("Runtime.enable", Json::object(), session);
        call("Runtime.addBinding", {{"name", kProtectedBinding}}, session);
        call("Page.enable", Json::object(), session);
        // The key-request watcher must be in place before the page's scripts run, so it is added
        // for every new document rather than evaluated once.
        call("Page.addScriptToEvaluateOnNewDocument", {{"source", kWatchKeyRequests}}, session);
        // Frames of other sites run in processes of their own: watched too,
        // held until they are.
        call("Target.setAutoAttach",
             {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}, session,
             [then = std::move(then)](const Json&, bool) {
                 if (then)
                     then();
             });
    }

    void navigate()
    {
        // An errorText in the answer means the load failed; finish then collects what there is at
        // once.
        call("Page.navigate", {{"url", m_address}}, m_session, [this](const Json& result, bool) {
            if (!result.value("errorText", "").empty())
                finish(); // the page could not be loaded: nothing to see
        });
    }

    void event(const std::string& method, const Json& params, const std::string& session)
    {
        if (method == "Network.requestWillBeSent") {
            m_lastRequest = Clock::now();
            const Json request = params.value("request", Json::object());
            // A redirect comes as the same request again: the address the
            // page asked for first is the one it signed.
            if (!params.contains("redirectResponse")) {
                // The entry made here is what responseReceived reads to report the media under its
                // first address and Referer.
                Asked& asked = m_asked[params.value("requestId", "")];
                asked.address = request.value("url", "");
                asked.referer = HeaderOf(request.value("headers", Json::object()), "Referer");
            }
            // A Document request whose frame id is the page's target, in the page's own session,
            // is taken as the page's current address.
            if (params.value("type", "") == "Document" && session == m_session &&
                params.value("frameId", "") == m_target)
                m_result.address = request.value("url", "");
        } else if (method == "Network.responseReceived") {
            m_lastRequest = Clock::now();
            const Json response = params.value("response", Json::object());
            // A response without a recorded request falls back to the URL the response gives.
            const Asked& asked = m_asked[params.value("requestId", "")];
            const std::string url =
                asked.address.empty() ? response.value("url", "") : asked.address;
            // Error statuses and non-web addresses are never counted as media.
            if (response.value("status", 0) >= 400 || !IsWebAddress(url))
                return;
            const auto kind = PlayedKindOf(url, response.value("mimeType", ""));
            // Each URL is kept once; PlayedKindOf decides from the address and MIME type whether
            // it is media at all.
            if (!kind || !m_seen.insert(url).second)
                return;
            m_result.media.push_back(PlayedMedia{url, *kind, asked.referer});
            // The moment of the first media is kept as a milestone.
            if (m_result.media.size() == 1)
                m_result.milestones.firstMedia = sinceStart();
        } else if (method == "Network.loadingFinished" || method == "Network.loadingFailed") {
            // Only new requests count as the page's activity: a film the
            // page streams goes on arriving long after its player is set.
            m_bytes += static_cast<std::int64_t>(params.value("encodedDataLength", 0.0));
            if (m_bytes > m_bounds.mostBytes)
                finish();
        } else if (method == "Page.loadEventFired" && session == m_session) {
            // The blank page the target opened with may say it loaded after
            // we started listening: only the page's own load counts.
            m_loaded = m_navigated;
        } else if (method == "Page.frameNavigated" && session == m_session) {
            const Json frame = params.value("frame", Json::object());
            // Only the top frame has no parentId. Its URL becomes the page's address, and
            // m_navigated becomes true once that is a web address and never goes back.
            if (!frame.contains("parentId")) {
                m_result.address = frame.value("url", m_result.address);
                m_navigated = m_navigated || IsWebAddress(m_result.address);
            }
        } else if (method == "Runtime.bindingCalled") {
            // The watcher script fired: the page asked for protected playback, so it is marked and
            // finished without waiting.
            if (params.value("name", "") == kProtectedBinding) {
                m_result.protectedPlayback = true;
                finish();
            }
        } else if (method == "Target.attachedToTarget") {
            // A frame of another site, or a worker that fetches for the
            // player: watched as the page is (what a worker cannot do, it
            // refuses), then let go on.
            const std::string inner = params.value("sessionId", "");
            // The child session is prepared like the page's and then let run, since auto-attach
            // held it waiting for the debugger.
            prepare(inner, [this, inner] {
                call("Runtime.runIfWaitingForDebugger", Json::object(), inner);
            });
        } else if (method == "Target.targetCreated") {
            // A pop-up: closed before it loads anything.
            const Json info = params.value("targetInfo", Json::object());
            // Closed only when it is a page, is not the player's own target, and was opened by
            // another page.
            const std::string id = info.value("targetId", "");
            if (info.value("type", "") == "page" && !m_target.empty() && id != m_target &&
                !info.value("openerId", "").empty())
                call("Target.closeTarget", {{"targetId", id}}, {});
        }
    }

    void tick()
    {
        // A stop flag of 1 ends the engine at once without finishing, so no markup or cookies are
        // collected.
        if (m_stop.load() == 1) {
            m_result.outcome = PlayedPage::Outcome::Stopped;
            m_gone = true;
            m_engine->stop();
            return;
        }
        const auto now = Clock::now();
        const auto since = [now](Clock::time_point then) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(now - then).count();
        };
        // While finishing, the engine has kGoodbyeMilliseconds to answer and quit before it is
        // stopped.
        if (m_finishing) {
            if (since(m_finishingSince) > kGoodbyeMilliseconds) {
                m_gone = true;
                m_engine->stop();
            }
            return;
        }
        // For example, with a clip seen and quietMilliseconds of 2000, going 2001 ms without a new
        // request finishes the page.
        const bool outOfTime = since(m_started) > m_bounds.mostMilliseconds;
        // A clip seen and the page quiet: its player has what it wanted.
        const bool quietWithClip =
            !m_result.media.empty() && since(m_lastRequest) > m_bounds.quietMilliseconds;
        // Idle counts only after the page's own load event, so a slow first load is not taken for
        // idleness.
        const bool idle = m_loaded && since(m_lastRequest) > m_bounds.idleMilliseconds;
        if (outOfTime || quietWithClip || idle)
            finish();
    }

    // Reads what the page shows now, takes its cookies, and lets the
    // engine go.
    void finish()
    {
        // Runs once: a second reason to finish, or a finish after the engine is going, does
        // nothing.
        if (m_finishing || m_gone)
            return;
        m_finishing = true;
        m_finishingSince = Clock::now();
        m_result.milestones.pageDone = sinceStart();
        // Markup first, then cookies, then Browser.close. Each step is sent from the previous
        // answer, and a failed step still leads to the next.
        call("Runtime.evaluate",
             {{"expression", "document.documentElement ? document.documentElement.outerHTML : ''"},
              {"returnByValue", true}},
             m_session, [this](const Json& result, bool failed) {
                 if (!failed)
                     m_result.document = result.value("result", Json::object()).value("value", "");
                 call("Storage.getCookies", Json::object(), {},
                      [this](const Json& cookies, bool failedToo) {
                          if (!failedToo) {
                              for (const Json& cookie : cookies.value("cookies", Json::array()))
                                  m_result.cookieLines.push_back(CookieLine(cookie));
                          }
                          call("Browser.close", Json::object(), {});
                          // Nothing more is sent after this; if the engine does not end, tick
                          // stops it once the grace time is over.
                          m_engine->closeMessages();
                      });
             });
    }

    double sinceStart() const
    {
        return std::chrono::duration<double, std::milli>(Clock::now() - m_started).count();
    }

    // The first reason given is kept; later ones find m_gone set and return.
    void broken(const std::string& why)
    {
        if (m_gone)
            return;
        m_result.outcome = PlayedPage::Outcome::EngineFailed;
        m_result.message = why;
        m_gone = true;
        m_engine->stop();
    }

    void engineEnded()
    {
        // An end before finish began, with no other outcome set, is a failure. An end after
        // finishing, or after stop or broken, keeps its outcome.
        if (!m_finishing && m_result.outcome == PlayedPage::Outcome::Played) {
            m_result.outcome = PlayedPage::Outcome::EngineFailed;
            m_result.message = "The browser engine ended before the page was played.";
        }
        m_gone = true;
        m_loop.quit();
    }

    const std::string m_address;
    // Read on each tick; the value 1 asks the play to stop.
    const StopFlag& m_stop;
    const PlayBounds m_bounds;
    LoopExecutor m_loop;
    Timer m_ticker;
    std::string m_profile;
    std::unique_ptr<platform::ChildProcess> m_engine;
    std::string m_incoming;
    int m_lastId = 0;
    // Answer callbacks waiting for their command's id.
    std::map<int, Answer> m_answers;
    std::string m_target;
    std::string m_session;
    struct Asked
    {
        std::string address;
        std::string referer;
    };
    std::map<std::string, Asked> m_asked; // by request id
    // Media URLs already reported, so each is listed once.
    std::set<std::string> m_seen;
    std::int64_t m_bytes = 0;
    bool m_navigated = false; // the page's own document has come
    // Set by the page's own load event once the page has navigated; idleness is only judged after
    // it.
    bool m_loaded = false;
    bool m_finishing = false;
    bool m_gone = false; // the engine is being ended: nothing more is asked of it
    Clock::time_point m_started;
    Clock::time_point m_lastRequest;
    Clock::time_point m_finishingSince;
    PlayedPage m_result;
};

} // namespace

// CLIPVANE_BROWSER, when set and not empty, names the engine, and "none" means no engine at all.
// Otherwise the first of the platform's candidates that exists is used.
std::string FindBrowserEngine()
{
    if (const char* chosen = std::getenv("CLIPVANE_BROWSER"); chosen && *chosen) {
        const std::string engine = chosen;
        return engine == "none" ? std::string() : engine;
    }
    for (const std::string& candidate : platform::BrowserEngineCandidates()) {
        if (platform::FileExists(candidate))
            return candidate;
    }
    return {};
}

PlayedPage PlayPage(const std::string& address, const StopFlag& stop, const PlayBounds& bounds)
{
    PlayedPage result;
    // Only http and https addresses are played; any other returns at once with just the address
    // filled in.
    if (!IsWebAddress(address)) {
        result.address = address;
        return result;
    }
    const std::string engine = FindBrowserEngine();
    // When no engine is found, the result has the NoEngine outcome and the platform's message.
    if (engine.empty()) {
        result.outcome = PlayedPage::Outcome::NoEngine;
        result.message = platform::MissingBrowserEngineMessage();
        return result;
    }
    Player player(address, stop, bounds);
    return player.run(engine);
}

} // namespace clipvane
