// vesmara-extension: the native-messaging host the browser starts for the
// Vesmara extension. Messages arrive framed on standard input and replies
// leave framed on standard output; log lines go to standard error.

#include "NativeMessagingHost.h"
#include "SafariWebExtensionHandler.h"

#include <csignal>
#include <unistd.h>

int main() {
    // A browser that goes away closes our output: end quietly on EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    return vesmara::runNativeMessagingHost(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, [] {
        return std::make_unique<vesmara::SafariWebExtensionHandler>();
    });
}
