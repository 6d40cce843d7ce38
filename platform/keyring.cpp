/*
 * Asks the desktop's Secret Service for the per-user data protection key, and can have it store a
 * fresh one. All of the work runs on one detached thread that runs its own GLib main context.
 * AskKeyring creates a heap-allocated Question that moves through a chain of asynchronous
 * callbacks. First it probes the session bus over a connection of its own, guarded by a timeout.
 * It then finds the service, searches for the key, and optionally unlocks the default collection
 * and stores a new key. Every path ends in finish, which deletes the Question and then calls
 * `done` exactly once.
 */
#include "keyring.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace platform::protection {
namespace {

// Built once as a function-local static. It has a single string attribute, "purpose", and its
// attribute list ends with an entry whose name is null.
const SecretSchema* KeySchema() {
    static const SecretSchema schema = {
        "org.wrightdesk.ProjectKey",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}
constexpr const char* kPurpose = "data-protection";
constexpr const char* kLabel = "wrightdesk data protection key";
constexpr const char* kServiceName = "org.freedesktop.secrets";

// ---- the thread ----

struct KeyringThread {
    // Created together with the object, so `context` exists before the thread starts and can be
    // targeted by PostToKeyringThread at once.
    GMainContext* context = g_main_context_new();
    KeyringThread() {
        // Capturing `this` holds up because Thread() never destroys the object. Pushing the
        // context as thread-default makes the asynchronous GLib calls started by tasks on this
        // thread deliver their callbacks here.
        std::thread([this] {
            g_main_context_push_thread_default(context);
            GMainLoop* loop = g_main_loop_new(context, FALSE);
            // The loop is never quit, and neither it nor the context is ever freed.
            g_main_loop_run(loop); // for as long as the program runs
        }).detach();
    }
};

// The first call starts the thread. C++ static initialisation runs only once, even under
// concurrent first calls, so only one thread is ever started.
KeyringThread& Thread() {
    // Never destroyed: the thread may still be inside a call while the program ends.
    static KeyringThread* thread = new KeyringThread;
    return *thread;
}

// Returning G_SOURCE_REMOVE makes each posted task run once. Its heap-allocated std::function is
// then freed by DeleteTask, the destroy notify given with it.
gboolean RunTask(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void DeleteTask(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

// Without a session bus address GLib would start a bus of its own on an X display, and that bus
// could start a keyring nobody asked for: only a bus that is there is asked.
bool SessionBusThere() {
    // An empty address counts as unset.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && address[0])
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative or unset runtime folder is rejected rather than resolved against the working
    // folder.
    if (!runtime || runtime[0] != '/')
        return false;
    struct stat info {};
    // Only a socket counts. For example, XDG_RUNTIME_DIR=/run/user/1000 checks /run/user/1000/bus,
    // and a plain file there gives false.
    return stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// ---- one question to the keyring, step by step on the keyring thread ----

class Question {
public:
    // Owns itself. It is created with new in AskKeyring, and finish deletes it. Every callback
    // chain ends in finish or failed, so nothing outlives the answer.
    Question(bool create, std::chrono::milliseconds probeTimeout, std::function<void(KeyringAnswer)> done)
        : create_(create), probeTimeout_(probeTimeout), done_(std::move(done)) {}
    // Any of these may still be null, because finish can run before a stage acquires its object.
    ~Question() {
        if (attributes_)
            g_hash_table_unref(attributes_);
        if (service_)
            g_object_unref(service_);
        if (probe_)
            g_object_unref(probe_);
        if (probeCancel_)
            g_object_unref(probeCancel_);
    }

    // Must run on the keyring thread, because the probe timer is attached to the thread-default
    // context.
    void start() {
        if (!SessionBusThere())
            return finish(KeyringAnswer::Kind::NoService);
        GError* error = nullptr;
        // This only resolves the address and does not connect. If no address is known, the answer
        // is NoService.
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!address) {
            g_error_free(error);
            return finish(KeyringAnswer::Kind::NoService);
        }
        // A connection of its own, which may be given up: a bus that never answers is no bus.
        probeCancel_ = g_cancellable_new();
        // The same milliseconds bound both the connection and each bus call. When the timer fires,
        // it cancels whichever of them is pending, and that pending call then fails into
        // NoService.
        probeTimer_ = g_timeout_source_new(static_cast<guint>(probeTimeout_.count()));
        g_source_set_callback(probeTimer_, &Question::ProbeTimedOut, this, nullptr);
        g_source_attach(probeTimer_, g_main_context_get_thread_default());
        // The message-bus flag makes GDBus register with the bus, which the NameHasOwner and
        // ListActivatableNames calls need.
        g_dbus_connection_new_for_address(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, probeCancel_, &Question::ProbeConnected, this);
        g_free(address);
    }

private:
    // Cancelling again on a later tick does nothing further, because the cancellable is already
    // cancelled.
    static gboolean ProbeTimedOut(gpointer self) {
        auto* q = static_cast<Question*>(self);
        g_cancellable_cancel(q->probeCancel_);
        return G_SOURCE_CONTINUE; // removed once the probe has its answer
    }

    // Must run before finish. The timer's callback holds a raw `this`, and destroying the source
    // keeps it from firing after the Question is deleted.
    void stopProbeTimer() {
        if (probeTimer_) {
            g_source_destroy(probeTimer_);
            g_source_unref(probeTimer_);
            probeTimer_ = nullptr;
        }
    }

    // A failure here, including the cancellation made by the timer, means no usable bus.
    static void ProbeConnected(GObject*, GAsyncResult* result, gpointer self) {
        auto* q = static_cast<Question*>(self);
        GError* error = nullptr;
        q->probe_ = g_dbus_connection_new_for_address_finish(result, &error);
        if (!q->probe_) {
            g_error_free(error);
            q->stopProbeTimer();
            return q->finish(KeyringAnswer::Kind::NoService);
        }
        // First asks whether the service name currently has an owner on the bus.
        q->askBus("NameHasOwner", g_variant_new("(s)", kServiceName));
    }

    // Both bus questions share the probe's cancellable, so the one timer covers the whole probe.
    void askBus(const char* method, GVariant* parameters) {
        g_dbus_connection_call(probe_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
                               static_cast<int>(probeTimeout_.count()), probeCancel_, &Question::BusAnswered,
                               this);
    }

    // The reply's type tells the two questions apart: "(b)" comes from NameHasOwner and "(as)"
    // from ListActivatableNames.
    static void BusAnswered(GObject* connection, GAsyncResult* result, gpointer self) {
        auto* q = static_cast<Question*>(self);
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error);
        if (!reply) {
            g_error_free(error);
            q->stopProbeTimer();
            return q->finish(KeyringAnswer::Kind::NoService);
        }
        bool there = false;
        bool askedOwner = g_variant_is_of_type(reply, G_VARIANT_TYPE("(b)"));
        if (askedOwner) {
            gboolean owned = FALSE;
            g_variant_get(reply, "(b)", &owned);
            there = owned;
        } else {
            GVariantIter* names = nullptr;
            g_variant_get(reply, "(as)", &names);
            const gchar* name = nullptr;
            // The "&s" format borrows each string from the reply, so every name must be compared
            // before the reply is unreferenced.
            while (g_variant_iter_next(names, "&s", &name))
                there = there || g_strcmp0(name, kServiceName) == 0;
            g_variant_iter_free(names);
        }
        g_variant_unref(reply);
        // For example, if the name has no owner, the list is asked for. If the list names the
        // service, the probe goes on. Otherwise the answer is NoService. The list answer cannot
        // loop back, because `askedOwner` is false for it.
        if (!there && askedOwner) // not running, but the bus may start it
            return q->askBus("ListActivatableNames", nullptr);
        q->stopProbeTimer();
        if (!there)
            return q->finish(KeyringAnswer::Kind::NoService);
        // From here on nothing is cancelled: a call may wait on an unlock prompt, and dismissing
        // that prompt from here brings the keyring daemon down.
        secret_service_get(SECRET_SERVICE_NONE, nullptr, &Question::ServiceReady, q);
    }

    // If the shared service cannot be had, failed disconnects it, so the next question tries
    // afresh.
    static void ServiceReady(GObject*, GAsyncResult* result, gpointer self) {
        auto* q = static_cast<Question*>(self);
        GError* error = nullptr;
        q->service_ = secret_service_get_finish(result, &error);
        if (!q->service_)
            return q->failed(error);
        // The program outlives its session bus rather than being ended with it.
        g_dbus_connection_set_exit_on_close(g_dbus_proxy_get_connection(G_DBUS_PROXY(q->service_)), FALSE);
        // The same attributes are used for both search and store, so a stored key is the one later
        // searches find.
        q->attributes_ = secret_attributes_build(KeySchema(), "purpose", kPurpose, nullptr);
        // Returns every matching item, asks to unlock locked ones, and loads their secrets in the
        // same call.
        secret_service_search(q->service_, KeySchema(), q->attributes_,
                              static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                             SECRET_SEARCH_LOAD_SECRETS),
                              nullptr, &Question::Searched, q);
    }

    // Only `error` is checked, because an empty result is a null list with no error.
    static void Searched(GObject*, GAsyncResult* result, gpointer self) {
        auto* q = static_cast<Question*>(self);
        GError* error = nullptr;
        GList* items = secret_service_search_finish(q->service_, result, &error);
        if (error)
            return q->failed(error);
        bool locked = false;
        std::optional<Key> found;
        // Stops at the first item whose text reads as a key, and remembers whether any item stayed
        // locked. For example, [locked, valid] gives Found and [locked] gives Refused. [unlocked,
        // text that KeyFromText rejects] goes on to Missing, or to a fresh key when `create_` is
        // set.
        for (GList* at = items; at && !found; at = at->next) {
            auto* item = static_cast<SecretItem*>(at->data);
            if (secret_item_get_locked(item)) {
                locked = true;
                continue;
            }
            if (SecretValue* value = secret_item_get_secret(item)) {
                // A null text is passed on as empty.
                found = KeyFromText(secret_value_get_text(value) ? secret_value_get_text(value) : "");
                secret_value_unref(value);
            }
        }
        g_list_free_full(items, g_object_unref);
        if (found) {
            q->key_ = *found;
            return q->finish(KeyringAnswer::Kind::Found);
        }
        // A key behind a lock that stayed shut is still the key: never replace it with another.
        if (locked)
            return q->finish(KeyringAnswer::Kind::Refused);
        if (!q->create_)
            return q->finish(KeyringAnswer::Kind::Missing);
        // None, or only a value that is no key of ours: a fresh key takes its place.
        q->key_ = Key::Fresh();
        // The fresh key is kept in key_ before the store, so the Stored answer carries the same
        // key that the keyring keeps.
        secret_collection_for_alias(q->service_, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr,
                                    &Question::CollectionFound, q);
    }

    // A null collection with no error skips the unlock and goes straight to store.
    static void CollectionFound(GObject*, GAsyncResult* result, gpointer self) {
        auto* q = static_cast<Question*>(self);
        GError* error = nullptr;
        SecretCollection* collection = secret_collection_for_alias_finish(result, &error);
        if (error)
            return q->failed(error);
        // Unlocked first and on its own, so that the store itself never waits on a prompt.
        if (collection && secret_collection_get_locked(collection)) {
            // The list only borrows the collection. g_list_free frees just its nodes, and the
            // collection's reference is dropped on its own.
            GList* objects = g_list_append(nullptr, collection);
            secret_service_unlock(q->service_, objects, nullptr, &Question::Unlocked, q);
            g_list_free(objects);
            g_object_unref(collection);
            return;
        }
        if (collection)
            g_object_unref(collection);
        q->store();
    }

    static void Unlocked(GObject*, GAsyncResult* result, gpointer self) {
        auto* q = static_cast<Question*>(self);
        GError* error = nullptr;
        GList* unlocked = nullptr;
        // A count of zero with no error means the unlock was declined, for example a dismissed
        // prompt, so the answer is Refused.
        const gint count = secret_service_unlock_finish(q->service_, result, &unlocked, &error);
        g_list_free_full(unlocked, g_object_unref);
        if (error)
            return q->failed(error);
        if (count <= 0)
            return q->finish(KeyringAnswer::Kind::Refused);
        q->store();
    }

    // The text copy of the key is wiped as soon as the value has been made from it.
    void store() {
        std::string text = KeyToText(key_);
        SecretValue* value = secret_value_new(text.c_str(), -1, "text/plain");
        sodium_memzero(text.data(), text.size());
        secret_service_store(service_, KeySchema(), attributes_, SECRET_COLLECTION_DEFAULT, kLabel, value,
                             nullptr, &Question::Stored, this);
        secret_value_unref(value);
    }

    static void Stored(GObject*, GAsyncResult* result, gpointer self) {
        auto* q = static_cast<Question*>(self);
        GError* error = nullptr;
        if (!secret_service_store_finish(q->service_, result, &error))
            return q->failed(error);
        q->finish(KeyringAnswer::Kind::Stored);
    }

    // `error` may be null.
    void failed(GError* error) {
        if (error)
            g_error_free(error);
        // The next question starts from a fresh connection (the daemon may have gone, or the bus).
        secret_service_disconnect();
        finish(KeyringAnswer::Kind::Refused);
    }

    // The order matters. The answer copies key_ first, and `done` is moved out so that it survives
    // `delete this`. It is called last, so it may start another question. Answers other than Found
    // and Stored carry a default, zeroed key.
    void finish(KeyringAnswer::Kind kind) {
        KeyringAnswer answer;
        answer.kind = kind;
        if (kind == KeyringAnswer::Kind::Found || kind == KeyringAnswer::Kind::Stored)
            answer.key = key_;
        auto done = std::move(done_);
        delete this;
        done(answer);
    }

    // When false, a search that finds nothing answers Missing instead of storing a key.
    bool create_;
    std::chrono::milliseconds probeTimeout_;
    std::function<void(KeyringAnswer)> done_;
    GCancellable* probeCancel_ = nullptr;
    GSource* probeTimer_ = nullptr;
    // The probe's own connection, separate from the one the Secret Service object uses.
    GDBusConnection* probe_ = nullptr;
    SecretService* service_ = nullptr;
    GHashTable* attributes_ = nullptr;
    Key key_;
};

} // namespace

// The task is boxed on the heap so it can travel as a gpointer, and DeleteTask frees it once it
// has run.
void PostToKeyringThread(std::function<void()> task) {
    g_main_context_invoke_full(Thread().context, G_PRIORITY_DEFAULT, &RunTask,
                               new std::function<void()>(std::move(task)), &DeleteTask);
}

// The Question manages its own lifetime from here on, so nothing is kept or returned.
void AskKeyring(bool create, std::chrono::milliseconds probeTimeout,
                std::function<void(KeyringAnswer)> done) {
    (new Question(create, probeTimeout, std::move(done)))->start();
}

} // namespace platform::protection
