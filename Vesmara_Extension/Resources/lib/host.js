// Talking to vesmara-extension, the native host, over the browser's native
// messaging. Requests are the host's six messages ({"function": ...});
// replies are {"message": {...}} or {} and come back in the order asked.

export const HOST_NAME = 'org.vesmara.vesmara';

export class HostError extends Error {
  constructor(browserMessage) {
    super(describeHostError(browserMessage));
    this.name = 'HostError';
    this.browserMessage = browserMessage;
  }
}

// What the browser says when native messaging fails, in plain words for the
// popup. The browser's own text is kept in HostError.browserMessage.
export function describeHostError(text) {
  const message = String(text ?? '');
  if (/not found|no such native application|not registered/i.test(message))
    return 'Vesmara’s helper program is not set up for this browser. Install Vesmara, then run ' +
      '“vesmara-extension --register” (or use Set Up in the Vesmara app).';
  if (/forbidden|not allowed|access to the specified native messaging host/i.test(message))
    return 'Vesmara’s helper program is set up for a different extension. Run ' +
      '“vesmara-extension --register” again so that it allows this one.';
  if (/exited|disconnected|has exited/i.test(message))
    return 'Vesmara’s helper program stopped unexpectedly. Check that Vesmara is installed completely; ' +
      'its settings could not be read.';
  if (/failed to start/i.test(message))
    return 'Vesmara’s helper program is registered but could not be started: it may have moved or been removed. ' +
      'Run “vesmara-extension --register” from where Vesmara is installed now.';
  if (/communicating|invalid|error when/i.test(message))
    return 'The browser could not talk to Vesmara’s helper program. Reinstall Vesmara and register it again.';
  return `Vesmara’s helper program cannot be reached (${message || 'no reason given'}).`;
}

// One long-lived connection: the host serves it until the port closes, and
// while it is open the browser keeps the extension's background running.
export class HostConnection {
  constructor(runtime, name = HOST_NAME) {
    this.runtime = runtime;
    this.name = name;
    this.port = null;
    this.pending = [];
    this.lastError = null;
    this.onError = null;
  }

  get connected() {
    return this.port !== null;
  }

  open() {
    if (this.port) return;
    const port = this.runtime.connectNative(this.name);
    this.port = port;
    port.onMessage.addListener((reply) => {
      this.lastError = null;
      const waiter = this.pending.shift();
      if (waiter) waiter.resolve(reply ?? {});
    });
    port.onDisconnect.addListener(() => {
      const reason = this.runtime.lastError?.message ?? port.error?.message ?? 'Native host has exited.';
      if (this.port === port) this.port = null;
      this.lastError = new HostError(reason);
      for (const waiter of this.pending.splice(0)) waiter.reject(this.lastError);
      if (this.onError) this.onError(this.lastError);
    });
  }

  close() {
    if (!this.port) return;
    const port = this.port;
    this.port = null;
    port.disconnect();
    const error = new HostError('disconnected');
    for (const waiter of this.pending.splice(0)) waiter.reject(error);
  }

  // Sends one message; resolves with the reply object.
  request(message) {
    this.open();
    const port = this.port;
    return new Promise((resolve, reject) => {
      this.pending.push({ resolve, reject });
      try {
        port.postMessage(message);
      } catch (error) {
        this.pending.pop();
        reject(error instanceof HostError ? error : new HostError(error?.message));
      }
    });
  }
}

// One message on a connection of its own (the popup's way): the host is
// started for it and ends when it is answered.
export function sendOnce(runtime, message, name = HOST_NAME) {
  return new Promise((resolve, reject) => {
    try {
      const result = runtime.sendNativeMessage(name, message, (reply) => {
        const error = runtime.lastError;
        if (error) reject(new HostError(error.message));
        else resolve(reply ?? {});
      });
      // Browsers with promise-only APIs ignore the callback and return a promise.
      if (result && typeof result.then === 'function') result.then((reply) => resolve(reply ?? {}), (e) => reject(new HostError(e?.message)));
    } catch (error) {
      reject(new HostError(error?.message));
    }
  });
}
