/*
 * Lets a test inspect and drive the keyring daemon that runs on the bus named by
 * WD_TEST_KEYRING_BUS. Queries go through Call over one cached connection: ReadAlias finds the
 * default collection to lock, and SearchItems finds the key items to count or delete. The unlock
 * prompt is found and answered with xdotool, run by Tool as a child process. UserAtThePrompt
 * answers prompts from its own thread, and BusWithoutKeyring starts a separate dbus-daemon and
 * ends it.
 */
#include "keyring_control.h"

#include <gio/gio.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {
namespace {

constexpr const char* kService = "org.freedesktop.secrets";
constexpr const char* kServicePath = "/org/freedesktop/secrets";

// A connection of the test's own, apart from the one the code under test shares.
GDBusConnection* Bus() {
    // The connection is made once, on the first call; when the variable is unset it stays null for
    // the rest of the run, and every Call then fails.
    static GDBusConnection* bus = [] {
        const char* address = std::getenv("WD_TEST_KEYRING_BUS");
        if (!address)
            return static_cast<GDBusConnection*>(nullptr);
        return g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }();
    return bus;
}

GVariant* Call(const char* destination, const char* path, const char* interface, const char* method,
               GVariant* parameters, const char* replyType) {
    if (!Bus())
        return nullptr;
    GError* error = nullptr;
    // The reply must match `replyType`, or the call fails; a call gets up to 10 seconds.
    GVariant* reply = g_dbus_connection_call_sync(Bus(), destination, path, interface, method, parameters,
                                                  G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, 10000,
                                                  nullptr, &error);
    // The error is dropped, so a null reply is the only sign of failure callers get.
    if (error)
        g_error_free(error);
    return reply;
}

std::string DefaultCollection() {
    GVariant* reply = Call(kService, kServicePath, "org.freedesktop.Secret.Service", "ReadAlias",
                           g_variant_new("(s)", "default"), "(o)");
    if (!reply)
        return {};
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    std::string result = path;
    g_variant_unref(reply);
    return result;
}

std::vector<std::string> KeyItemPaths(bool& ok) {
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    // These two attributes pick out only the data protection key items, leaving any other secrets
    // in the keyring alone.
    g_variant_builder_add(&attributes, "{ss}", "purpose", "data-protection");
    g_variant_builder_add(&attributes, "{ss}", "xdg:schema", "org.wrightdesk.ProjectKey");
    GVariant* reply = Call(kService, kServicePath, "org.freedesktop.Secret.Service", "SearchItems",
                           g_variant_new("(a{ss})", &attributes), "(aoao)");
    ok = reply != nullptr;
    std::vector<std::string> paths;
    if (!reply)
        return paths;
    GVariantIter* unlocked = nullptr;
    GVariantIter* locked = nullptr;
    g_variant_get(reply, "(aoao)", &unlocked, &locked);
    // SearchItems answers with the unlocked and the locked paths apart; both lists go into one
    // result, so locked items are counted and deleted as well.
    for (GVariantIter* list : {unlocked, locked}) {
        const gchar* path = nullptr;
        while (g_variant_iter_next(list, "&o", &path))
            paths.emplace_back(path);
        g_variant_iter_free(list);
    }
    g_variant_unref(reply);
    return paths;
}

// Runs a desktop tool to its end; true when it succeeded.
bool Tool(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // The tool's standard output goes to /dev/null, so xdotool's window ids do not mix with the
    // test's output; its standard error still shows.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    if (!started)
        return false;
    int status = 0;
    // waitpid is called again while it reports an error, until it returns the child's status.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // Success means a normal exit with code 0; xdotool search exits non-zero when it finds no
    // window, which is how UnlockPromptShowing becomes false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool InPrompt(std::vector<std::string> keys) {
    // Keys are sent only while a prompt is showing, so they never go to whatever window has the
    // focus instead.
    if (!UnlockPromptShowing())
        return false;
    keys.insert(keys.begin(), "xdotool");
    return Tool(keys);
}

} // namespace

bool PrivateKeyring() {
    return std::getenv("WD_TEST_KEYRING_PID") && std::getenv("WD_TEST_KEYRING_BUS");
}

bool KeyringAlive() {
    const char* pid = std::getenv("WD_TEST_KEYRING_PID");
    if (!pid)
        return false;
    // The first three fields of /proc/<pid>/stat are the process id, its name and its state; a
    // missing file or a state of Z (a zombie) means the daemon is gone.
    std::ifstream stat(std::string("/proc/") + pid + "/stat");
    std::string self, name, state;
    if (!(stat >> self >> name >> state) || state == "Z")
        return false;
    // Still the owner of the service name, and answering on it.
    GVariant* owner = Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetConnectionUnixProcessID", g_variant_new("(s)", kService), "(u)");
    if (!owner)
        return false;
    guint32 ownerPid = 0;
    g_variant_get(owner, "(u)", &ownerPid);
    g_variant_unref(owner);
    GVariant* pong = Call(kService, kServicePath, "org.freedesktop.DBus.Peer", "Ping", nullptr, "()");
    if (pong)
        g_variant_unref(pong);
    // The process that owns the service name must be the one recorded at the start, and it must
    // also have answered Ping; a new daemon in its place does not count.
    return std::to_string(ownerPid) == pid && pong != nullptr;
}

bool LockKeyring() {
    const std::string collection = DefaultCollection();
    if (collection.empty())
        return false;
    GVariantBuilder objects;
    g_variant_builder_init(&objects, G_VARIANT_TYPE("ao"));
    g_variant_builder_add(&objects, "o", collection.c_str());
    // Only the presence of a reply is checked; the paths it holds, including any prompt, are not
    // read.
    GVariant* reply = Call(kService, kServicePath, "org.freedesktop.Secret.Service", "Lock",
                           g_variant_new("(ao)", &objects), "(aoo)");
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

int RemoveKeyItems() {
    bool ok = false;
    int removed = 0;
    for (const std::string& path : KeyItemPaths(ok)) {
        GVariant* reply =
            Call(kService, path.c_str(), "org.freedesktop.Secret.Item", "Delete", nullptr, "(o)");
        // Stops at the first failed Delete and reports -1, even when earlier items are already
        // gone.
        if (!reply)
            return -1;
        g_variant_unref(reply);
        ++removed;
    }
    return ok ? removed : -1;
}

int KeyItems() {
    bool ok = false;
    const auto paths = KeyItemPaths(ok);
    return ok ? static_cast<int>(paths.size()) : -1;
}

bool UnlockPromptShowing() {
    return Tool({"xdotool", "search", "--onlyvisible", "--name", "^Unlock"});
}

bool AnswerUnlockPrompt() {
    const char* password = std::getenv("WD_TEST_KEYRING_PASSWORD");
    // Return is sent in a separate call without checking again for the prompt, because after
    // typing the prompt is still expected to show.
    return password && InPrompt({"type", "--delay", "10", password}) && Tool({"xdotool", "key", "Return"});
}

bool RefuseUnlockPrompt() {
    return InPrompt({"key", "Escape"});
}

UserAtThePrompt::UserAtThePrompt(Answer answer, int prompts)
    : thread_([this, answer, prompts] {
          const auto pause = [] { usleep(50000); };
          for (int i = 0; i < prompts && !stop_; ++i) {
              // Polls every 50 ms until a prompt shows or the object is being destroyed.
              while (!stop_ && !UnlockPromptShowing())
                  pause();
              if (stop_)
                  return;
              // Only prompts answered without error count towards answered().
              if (answer == Answer::Unlock ? AnswerUnlockPrompt() : RefuseUnlockPrompt())
                  ++answered_;
              // Waits for this prompt to close before counting on, so a single prompt that is
              // still showing is not answered twice.
              while (!stop_ && UnlockPromptShowing())
                  pause();
          }
      }) {}

UserAtThePrompt::~UserAtThePrompt() {
    // The thread sees stop_ at its next check, after at most one 50 ms pause or one running tool
    // call, so join does not wait long.
    stop_ = true;
    thread_.join();
}

BusWithoutKeyring::BusWithoutKeyring() {
    const char* config = std::getenv("WD_TEST_PLAIN_BUS_CONFIG");
    int out[2];
    // Without the config variable or a pipe, nothing starts, pid_ stays -1 and the address stays
    // empty.
    if (!config || pipe(out) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The daemon's standard output becomes the pipe's write end, and --print-address=1 makes it
    // write its address there.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string option = std::string("--config-file=") + config;
    char program[] = "dbus-daemon";
    char nofork[] = "--nofork";
    char print[] = "--print-address=1";
    char* argv[] = {program, nofork, option.data(), print, nullptr};
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, program, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so the read loop gets end-of-file instead of blocking if
    // the daemon exits before printing.
    close(out[1]);
    if (started) {
        pid_ = pid;
        char c = 0;
        // The address is the first line the daemon prints; the newline is not kept.
        while (read(out[0], &c, 1) == 1 && c != '\n')
            address_.push_back(c);
    }
    close(out[0]);
}

BusWithoutKeyring::~BusWithoutKeyring() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Reaps the daemon after SIGTERM, so no zombie is left behind.
        waitpid(pid_, nullptr, 0);
    }
}

} // namespace testsupport
