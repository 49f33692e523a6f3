#include "VocalService.h"

#include "ConnectionGuard.h"
#include "ConnectionThreads.h"
#include "JobStore.h"
#include "JobUid.h"
#include "MidiScoreConverter.h"
#include "ReadingsEndpoint.h"
#include "RenderWorkers.h"
#include "score/Diagnostics.h"
#include "score/JsonScanner.h"
#include "score/ScoreConstants.h"
#include "score/ScoreJson.h"
#include "score/VocalRequestReader.h"
#include "ScoreValidator.h"
#include "ServiceErrors.h"

#include <httplib.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <netdb.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
thread_local double requestStartMs = 0.0;

// A connection that sends nothing for this long is closed.
constexpr time_t connectionIdleSeconds = 3;

// After a request at least this large, freed memory is handed back to the system.
constexpr size_t largeBody = 256 * 1024;

void sendJson (httplib::Response& response, int status, const juce::String& json)
{
    response.status = status;
    response.set_content (json.toStdString(), "application/json; charset=utf-8");
}

void sendError (httplib::Response& response, const ServiceErrors::Kind& kind, const juce::String& message, const juce::String& userMessage = {})
{
    sendJson (response, kind.statusCode, errorResultToJsonText (ServiceErrors::make (kind, message, userMessage)));
}

// 503 while the job store is out of reach; its connection is tried again within 4 seconds.
void sendStoreDown (httplib::Response& response, const juce::String& message = "the job store does not answer")
{
    response.set_header ("Retry-After", "4");
    sendError (response, ServiceErrors::storeDown, message);
}

bool atLeast (const juce::Array<int>& version, const juce::Array<int>& minimum)
{
    for (int i = 0; i < 3; ++i)
        if (version[i] != minimum[i])
            return version[i] > minimum[i];

    return true;
}

// The address the client used, when it looks like one; request text ends up only in the
// URL handed back, never in a path.
juce::String hostOf (const httplib::Request& request, const juce::String& fallback)
{
    const juce::String host (request.get_header_value ("Host"));
    const auto plausible = host.isNotEmpty() && host.length() <= 255
                           && host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]");
    return plausible ? host : fallback;
}

// Why the address cannot be bound (httplib does not say), tried once more with a socket of
// our own: most often "the port is in use".
juce::String whyNotBindable (const juce::String& host, int port)
{
    addrinfo hints {}, *found = nullptr;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;

    if (getaddrinfo (host.toRawUTF8(), juce::String (port).toRawUTF8(), &hints, &found) != 0 || found == nullptr)
        return "no such address";

    const auto socket = ::socket (found->ai_family, found->ai_socktype, found->ai_protocol);
    int yes = 1;
    setsockopt (socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
    const auto bound = ::bind (socket, found->ai_addr, found->ai_addrlen) == 0;
    const auto error = errno;
    ::close (socket);
    freeaddrinfo (found);

    if (bound)
        return "it could not be bound";

    return error == EADDRINUSE ? juce::String ("the port is in use") : juce::String (std::strerror (error));
}

// A parsed document costs some 100 bytes an object and 25 a value, twenty times its text
// for a body of empty objects, and the memory of many small blocks is slow to go back to
// the system: a score has at most the note limit of notes with a few keys each, so a body
// with far more objects or values than that is refused before it is parsed.
constexpr int maxJsonContainers = 4 * ScoreValidator::maxNotes;
constexpr int maxJsonValues = 40 * ScoreValidator::maxNotes;

juce::String overBudget (const std::string& body)
{
    int containers = 0, values = 0;

    return JsonScanner::firstFault<juce::String> (body.data(), body.data() + body.size(), [&] (char c, int depth) -> juce::String {
        containers += c == '{' || c == '[' ? 1 : 0;
        values += c == ',' ? 1 : 0;

        if (depth > kMaxJsonNesting)
            return "the JSON nests deeper than " + juce::String (kMaxJsonNesting) + " levels";

        if (containers > maxJsonContainers || values > maxJsonValues)
            return "the document holds more objects or values than a score of " + juce::String (ScoreValidator::maxNotes) + " notes";

        return {};
    });
}

// Creates the folder and any parent it lacks. Another process creating the same folders at
// the same moment (two services started together) is success, not a failure.
bool folderExists (const juce::File& folder)
{
    for (int attempt = 0; attempt < 3; ++attempt)
        if (folder.isDirectory() || folder.createDirectory().wasOk() || folder.isDirectory())
            return true;

    return false;
}

// A Host header naming this machine's loopback interface, or the public name given. Any
// other name may be a web page's own domain pointed at 127.0.0.1 (DNS rebinding), which
// must not drive the service. Clients that send no Host (HTTP/1.0 tools) are no page.
bool hostIsAllowed (const juce::String& header, const juce::String& publicHost)
{
    if (header.isEmpty())
        return true;

    auto name = header.startsWith ("[") ? header.upToFirstOccurrenceOf ("]", true, false) : header.upToFirstOccurrenceOf (":", false, false);
    name = name.toLowerCase();

    if (name == "localhost" || name == "[::1]" || (publicHost.isNotEmpty() && name == publicHost))
        return true;

    const auto octets = juce::StringArray::fromTokens (name, ".", {});

    if (octets.size() != 4 || octets[0] != "127")
        return false;

    for (const auto& octet : octets)
        if (octet.isEmpty() || octet.length() > 3 || ! octet.containsOnly ("0123456789") || octet.getIntValue() > 255)
            return false;

    return true;
}
} // namespace

struct VocalService::Impl
{
    explicit Impl (const ServiceOptions& o)
        : options (o)
    {
    }

    ~Impl() { stop(); }

    bool start()
    {
        // Blocks of 128 kB and more (request bodies, WAVs) are mapped on their own and
        // unmapped when freed; by default the allocator raises this bound as large blocks
        // are freed, and then keeps them.
        mallopt (M_MMAP_THRESHOLD, 128 * 1024);

        if (! ServiceOptions::readVersion (options.minClientVersion, minimumVersion))
        {
            failure = "the minimum client version \"" + options.minClientVersion + "\" is not three dot-separated numbers";
            return false;
        }

        if (! folderExists (options.dataDir))
        {
            failure = "cannot create " + options.dataDir.getFullPathName();
            return false;
        }

        RenderWorkers::removeLeftovers (options.dataDir);
        store = JobStore::open (options.store, options.dataDir);

        if (store->problem().isNotEmpty())
        {
            failure = store->problem();
            return false;
        }

        setUpRoutes();
        boundPort = options.port == 0 ? server.bind_to_any_port (options.host.toStdString())
                                      : (server.bind_to_port (options.host.toStdString(), options.port) ? options.port : -1);

        // httplib listens with a backlog of 5: connections arriving faster than it
        // accepts them (a burst of clients) had their handshakes dropped and retried a
        // second later.
        if (boundPort > 0 && listeningSocket >= 0)
            ::listen (listeningSocket, SOMAXCONN);

        if (boundPort <= 0)
        {
            failure = "cannot listen on " + options.host + ":" + juce::String (options.port) + ": " + whyNotBindable (options.host, options.port);
            boundPort = 0;
            return false;
        }

        guard = std::make_unique<ConnectionGuard> (boundPort);

        // The renderer reads its voice on the first job, so starting the workers is only
        // starting threads and answering is not held up.
        const auto count = options.workers > 0 ? options.workers : juce::SystemStats::getNumCpus();
        RenderWorkers::Limits limits;
        limits.abandonMs = (juce::int64) (options.abandonSeconds * 1000.0);
        limits.keepMs = (juce::int64) (options.keepHours * 3600.0 * 1000.0);
        limits.maxStorageBytes = options.maxStorageMb * 1024 * 1024;
        limits.shapingThreads = options.shapingThreads;
        workers = std::make_unique<RenderWorkers> (*store, options.dataDir, count, limits, RenderWorkers::defaultIdlePollMs, &endings);
        // The socket is listening already: connections wait in its backlog until the
        // loop accepts them, so start() need not wait for the thread.
        listener = std::thread ([this] {
            server.listen_after_bind();
            listenerEnded = true;
        });

        return true;
    }

    void stop()
    {
        if (listener.joinable())
        {
            // Polls waiting for their jobs are answered now, not when their wait runs out.
            endings.stop();

            // A stop before the loop runs would be lost and the loop would never end.
            while (! server.is_running() && ! listenerEnded)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            server.stop();
            listener.join();
        }

        guard.reset();
        workers.reset();
    }

    juce::String wavUrl (const httplib::Request& request, const juce::String& uid) const
    {
        return "http://" + hostOf (request, options.host + ":" + juce::String (boundPort)) + basePath + "/v1/files/" + uid + ".wav";
    }

    juce::String jobDocument (const httplib::Request& request, const StoredJob& job) const
    {
        vocalResult result { job.uid, job.status == kStatusCompleted ? wavUrl (request, job.uid) : juce::String(), job.status, job.createdAt, job.updatedAt, job.status == kStatusError ? job.message : juce::String() };
        return vocalResultToJsonText (result);
    }

    void setUpRoutes()
    {
        const std::string base (basePath);
        // Larger bodies are refused (413) by their Content-Length before a byte is read, and
        // chunked ones as they pass it; a MIDI upload with its form is well under it.
        server.set_payload_max_length ((size_t) maxScoreBytes);

        // A port in use is an error: httplib's default options share it (SO_REUSEPORT),
        // and two services would take turns answering one job's polls.
        server.set_socket_options ([this] (int socket) {
            int yes = 1;
            setsockopt (socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
            listeningSocket = socket;
        });

        // A thread for every connection (see ConnectionThreads), and idle or slowly sent
        // connections closed after a few seconds.
        server.new_task_queue = [] { return new ConnectionThreads(); }; // httplib owns it
        server.set_keep_alive_timeout (connectionIdleSeconds);
        server.set_read_timeout (connectionIdleSeconds, 0);
        server.set_write_timeout (connectionIdleSeconds, 0);

        server.set_pre_routing_handler ([this] (const httplib::Request& request, httplib::Response& response) {
            requestStartMs = juce::Time::getMillisecondCounterHiRes();
            const juce::String host (request.get_header_value ("Host"));

            if (! hostIsAllowed (host, options.publicHost))
            {
                sendError (response, ServiceErrors::wrongHost, "requests for host \"" + host.substring (0, 64) + "\" are not answered here");
                return httplib::Server::HandlerResponse::Handled;
            }

            // Without a length the body would be read until the connection's time-out.
            if (request.method == "POST" && ! request.has_header ("Content-Length") && ! request.has_header ("Transfer-Encoding"))
            {
                sendError (response, ServiceErrors::noBody, "the request has no body (no Content-Length)");
                response.set_header ("Connection", "close");
                return httplib::Server::HandlerResponse::Handled;
            }

            return httplib::Server::HandlerResponse::Unhandled;
        });

        // A request is read whole, body and all, before its answer is written; the next one
        // on the connection is awaited from when the answer has gone.
        server.set_post_routing_handler ([this] (const httplib::Request& request, httplib::Response&) {
            if (guard != nullptr)
                guard->requestRead (request.remote_addr, request.remote_port);
        });

        server.set_logger ([this] (const httplib::Request& request, const httplib::Response& response) {
            if (guard != nullptr)
                guard->answered (request.remote_addr, request.remote_port);

            // What a large request's parse left in the allocator's free lists goes back to
            // the system, not kept for the rest of the run.
            if (request.body.size() > largeBody)
                malloc_trim (0);

            const auto ms = juce::Time::getMillisecondCounterHiRes() - requestStartMs;
            Diagnostics::write (juce::String (request.method) + " " + juce::String (request.path) + " " + juce::String (response.status) + " "
                                + juce::String (juce::roundToInt (ms)) + " ms");
        });

        server.set_error_handler (httplib::Server::HandlerWithResponse ([] (const httplib::Request& request, httplib::Response& response) {
            if (! response.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;

            if (response.status == 413 && juce::String (request.path).endsWith ("/v1/midi/convert"))
                sendError (response, ServiceErrors::midiTooLarge, "the MIDI file is larger than 2 MiB");
            else if (response.status == 413)
                sendError (response, ServiceErrors::scoreTooLarge, "the request body is larger than the service accepts");
            else if (response.status == 404)
                sendError (response, ServiceErrors::noRoute, "no endpoint " + juce::String (request.method) + " " + juce::String (request.path));
            else
                sendError (response, ServiceErrors::Kind { response.status, 40000 + response.status % 100, "請求無法處理" }, "the request could not be handled");

            return httplib::Server::HandlerResponse::Handled;
        }));

        server.Get (base + "/v1/verification/([^/]*)", [this] (const httplib::Request& request, httplib::Response& response) {
            const juce::String version (request.matches[1].str());
            juce::Array<int> parts;

            if (! ServiceOptions::readVersion (version, parts))
                return sendError (response, ServiceErrors::badVersion, "version \"" + version + "\" is not three dot-separated numbers");

            if (! atLeast (parts, minimumVersion))
                return sendError (response, ServiceErrors::outdated, "version " + version + " is older than " + options.minClientVersion);

            sendJson (response, 200, "{\"version\":\"" + version + "\",\"minClientVersion\":\"" + options.minClientVersion + "\"}");
        });

        server.Post (base + "/v1/vocal", [this] (const httplib::Request& request, httplib::Response& response) { createJob (request, response); });

        server.Get (base + "/v1/health", [this] (const httplib::Request&, httplib::Response& response) {
            const auto counts = store->counts();

            if (! counts)
                return sendStoreDown (response);

            sendJson (response, 200, "{\"status\":\"ok\",\"pending\":" + juce::String (counts->pending) + ",\"rendering\":" + juce::String (counts->rendering) + "}");
        });

        server.Get (base + "/v1/vocal/([^/]*)", [this] (const httplib::Request& request, httplib::Response& response) {
            const juce::String uid (request.matches[1].str());

            // "?wait=S": the answer waits until the job has ended, or S seconds (5 at most).
            auto waitMs = 0.0;

            if (request.has_param ("wait"))
            {
                const juce::String asked (request.get_param_value ("wait"));

                if (! asked.containsOnly ("0123456789.") || asked.isEmpty() || asked.length() > 12)
                    return sendError (response, ServiceErrors::badWait, "wait must be a number of seconds from 0 to " + juce::String (longestWaitSeconds));

                waitMs = juce::jmin ((double) longestWaitSeconds, asked.getDoubleValue()) * 1000.0;
            }

            const auto until = juce::Time::getMillisecondCounterHiRes() + waitMs;
            auto job = JobUid::isValid (uid) ? store->poll (uid) : std::nullopt;

            // Ended here, the job wakes the wait at once; ended on another node, it is seen
            // at the next look, a tenth of a second on.
            while (job && (job->status == kStatusPending || job->status == kStatusOngoing))
            {
                const auto left = until - juce::Time::getMillisecondCounterHiRes();

                if (left <= 0.0 || ! endings.waitFor (std::chrono::milliseconds ((juce::int64) juce::jmin (100.0, left) + 1)))
                    break;

                job = store->poll (uid);
            }

            if (! job)
                return sendMissing (response, "no job " + uid.substring (0, 64));

            sendJson (response, 200, jobDocument (request, *job));
        });

        server.Delete (base + "/v1/vocal/([^/]*)", [this] (const httplib::Request& request, httplib::Response& response) {
            const juce::String uid (request.matches[1].str());

            if (! JobUid::isValid (uid) || store->cancel (uid) == JobStore::Cancelled::unknown)
                return sendMissing (response, "no job " + uid.substring (0, 64));

            response.status = 204;
        });

        server.Get (base + "/v1/files/([^/]*)\\.wav", [this] (const httplib::Request& request, httplib::Response& response) {
            const juce::String uid (request.matches[1].str());

            if (store->keepsWavs())
                return sendKeptWav (response, uid);

            const auto job = JobUid::isValid (uid) ? store->find (uid) : std::nullopt;

            // Opened now and read as it is sent: the open file stays whole even when the job
            // is removed meanwhile, and the WAV is never held in memory.
            auto stream = std::make_shared<std::ifstream> (RenderWorkers::wavFileOf (options.dataDir, uid).getFullPathName().toStdString(), std::ios::binary | std::ios::ate);

            if (! job || job->status != kStatusCompleted || ! stream->is_open())
                return sendMissing (response, "no finished vocal " + uid.substring (0, 64));

            const auto size = (size_t) stream->tellg();
            response.status = 200;
            response.set_content_provider (size, "audio/wav", [stream] (size_t offset, size_t length, httplib::DataSink& sink) {
                std::array<char, 64 * 1024> buffer;
                stream->seekg ((std::streamoff) offset);
                stream->read (buffer.data(), (std::streamsize) std::min (length, buffer.size()));
                const auto got = stream->gcount();
                return got > 0 && sink.write (buffer.data(), (size_t) got);
            });
        });

        server.Post (base + "/v1/readings", [] (const httplib::Request& request, httplib::Response& response) {
            juce::var root;

            if (readJsonObject (request, response, root))
            {
                const auto [status, json] = ReadingsEndpoint::answer (root);
                sendJson (response, status, json);
            }
        });

        server.Post (base + "/v1/midi/convert", [] (const httplib::Request& request, httplib::Response& response) {
            if (! request.has_file ("midiFile"))
                return sendError (response, ServiceErrors::missingMidi, "the form has no field \"midiFile\"");

            const auto content = request.get_file_value ("midiFile").content;

            if ((juce::int64) content.size() > maxMidiBytes)
                return sendError (response, ServiceErrors::midiTooLarge, "the MIDI file is larger than 2 MiB");

            midiConverterResult score;
            const auto outcome = MidiScoreConverter::convert (content.data(), content.size(), score);

            if (outcome == MidiScoreConverter::Outcome::notMidi)
                return sendError (response, ServiceErrors::notMidi, "the file is not a standard MIDI file");

            if (outcome == MidiScoreConverter::Outcome::noNotes)
                return sendError (response, ServiceErrors::noNotes, "the MIDI file holds no notes");

            sendJson (response, 200, midiConverterResultToJsonText (score));
        });
    }

    // 404 for what is not there, 503 while the store cannot say.
    void sendMissing (httplib::Response& response, const juce::String& message)
    {
        if (! store->isAvailable())
            return sendStoreDown (response);

        sendError (response, ServiceErrors::noJob, message);
    }

    // A WAV kept in the store, sent a slice at a time as it is read.
    void sendKeptWav (httplib::Response& response, const juce::String& uid)
    {
        const auto size = JobUid::isValid (uid) ? store->wavSize (uid) : -1;

        if (size < 0)
            return sendMissing (response, "no finished vocal " + uid.substring (0, 64));

        response.status = 200;
        response.set_content_provider ((size_t) size, "audio/wav", [store = store.get(), uid] (size_t offset, size_t length, httplib::DataSink& sink) {
            std::string bytes;
            return store->readWav (uid, (juce::int64) offset, std::min (length, (size_t) 256 * 1024), bytes) && sink.write (bytes.data(), bytes.size());
        });
    }

    // The body as a JSON object, or false with the error answered.
    static bool readJsonObject (const httplib::Request& request, httplib::Response& response, juce::var& root)
    {
        const auto refuse = [&response] (const ServiceErrors::Kind& kind, const juce::String& message) {
            sendError (response, kind, message);
            return false;
        };
        const juce::String type (request.get_header_value ("Content-Type"));

        if (! type.trim().toLowerCase().startsWith ("application/json"))
            return refuse (ServiceErrors::notJsonType, "Content-Type must be application/json, not \"" + type.substring (0, 64) + "\"");

        if ((juce::int64) request.body.size() > maxScoreBytes)
            return refuse (ServiceErrors::scoreTooLarge, "the score document is larger than 4 MiB");

        if (request.body.find ('\0') != std::string::npos || ! juce::CharPointer_UTF8::isValidString (request.body.data(), (int) request.body.size()))
            return refuse (ServiceErrors::notJson, "the body is not valid UTF-8 text");

        if (const auto fault = overBudget (request.body); fault.isNotEmpty())
            return refuse (ServiceErrors::notJson, fault);

        const auto text = juce::String::fromUTF8 (request.body.data(), (int) request.body.size());

        if (const auto parsed = parseJsonObjectQuietly (text, root); parsed.failed())
            return refuse (ServiceErrors::notJson, "the body is not a JSON object: " + parsed.getErrorMessage());

        return true;
    }

    void createJob (const httplib::Request& request, httplib::Response& response)
    {
        juce::var root;

        if (! readJsonObject (request, response, root))
            return;

        createVocalRequest score;
        juce::String error;

        juce::String userMessage;

        if (! VocalRequestReader::read (root, score, error))
            return sendJson (response, 422, errorResultToJsonText (ServiceErrors::make (ServiceErrors::invalidScore, error)));

        // A reading is text the user typed: a malformed one is a bad request, not a score
        // the renderer cannot sing.
        if ((error = ScoreValidator::badReading (score, userMessage)).isNotEmpty())
            return sendError (response, ServiceErrors::badReading, error, userMessage);

        if ((error = ScoreValidator::badExpression (score, userMessage)).isNotEmpty())
            return sendError (response, ServiceErrors::badExpression, error, userMessage);

        if ((error = ScoreValidator::check (score, userMessage)).isNotEmpty())
            return sendJson (response, 422, errorResultToJsonText (ServiceErrors::make (ServiceErrors::invalidScore, error, userMessage)));

        StoredJob job;
        const auto added = store->add (JobUid::make(), vocalRequestToJsonText (score), options.maxQueued, job);

        if (added == JobStore::Added::full)
        {
            // Rendering takes seconds; a client may try again then.
            response.set_header ("Retry-After", "5");
            return sendError (response, ServiceErrors::queueFull, juce::String (options.maxQueued) + " jobs are already waiting");
        }

        if (added == JobStore::Added::failed)
            return store->isAvailable() ? sendError (response, ServiceErrors::internal, "the job could not be stored")
                                        : sendStoreDown (response, "the job store does not answer; the job was not added");

        workers->wake();
        sendJson (response, 201, jobDocument (request, job));
    }

    // The longest a poll may ask to wait.
    static constexpr int longestWaitSeconds = 5;

    ServiceOptions options;
    JobEndings endings;
    httplib::Server server;
    std::unique_ptr<JobStore> store;
    std::unique_ptr<RenderWorkers> workers;
    std::unique_ptr<ConnectionGuard> guard;
    std::thread listener;
    std::atomic<bool> listenerEnded { false };
    int boundPort = 0;
    int listeningSocket = -1;
    juce::Array<int> minimumVersion;
    juce::String failure;
};

VocalService::VocalService (const ServiceOptions& options)
    : impl (std::make_unique<Impl> (options))
{
}

VocalService::~VocalService() = default;

bool VocalService::start() { return impl->start(); }

void VocalService::stop() { impl->stop(); }

int VocalService::port() const { return impl->boundPort; }

juce::String VocalService::baseUrl() const { return "http://" + impl->options.host + ":" + juce::String (impl->boundPort) + basePath; }

juce::String VocalService::problem() const { return impl->failure; }
