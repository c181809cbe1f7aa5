// Talking to vesmara-extension, the native host, over the browser's native
// messaging. Requests are the host's messages ({"function": ...}, every
// member a string), each with the extension's version as "version" (its
// manifest's, the project's: the host and the extension come from one
// build); replies are {"message": {...}} or {} and come back in the order
// asked; a change the host could not make is answered with
// {"message": {"error": ...}}. A host of another build, or one that does not
// know the message, answers {"message": {"error": "Vesmara and its browser
// extension are from different versions: ...", "vesmaraVersion": ...}}: the
// request then fails with a HostMismatchError. A connection that asked
// {"function": "watchSettings"} also gets notices between replies,
// {"notice": "shouldExtensionUpdate"}, which are no replies.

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

// The host is of another build than the extension, or did not know its
// message: `reason` is the host's text, which says what differs;
// `vesmaraVersion` the host's version.
export class HostMismatchError extends Error {
  constructor(reason, vesmaraVersion) {
    super(reason);
    this.name = 'HostMismatchError';
    this.reason = reason;
    this.vesmaraVersion = vesmaraVersion;
  }
}

// The reply, or a HostMismatchError when it is the host's answer to a
// message of another build.
export function checkedReply(reply) {
  const message = reply?.message;
  if (typeof message?.error === 'string' && typeof message.vesmaraVersion === 'string')
    throw new HostMismatchError(message.error, message.vesmaraVersion);
  return reply;
}

// The extension's version (its manifest's), or undefined where the runtime
// does not tell.
export function extensionVersion(runtime) {
  try {
    const version = runtime?.getManifest?.()?.version;
    return typeof version === 'string' ? version : undefined;
  } catch {
    return undefined;
  }
}

// The message as it goes to the host: with the extension's version.
export function versioned(message, version) {
  return version === undefined || message === null || typeof message !== 'object' || 'version' in message
    ? message : { ...message, version };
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
    this.onNotice = null;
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
      if (isNotice(reply)) return this.onNotice?.(reply.notice);
      const waiter = this.pending.shift();
      if (!waiter) return;
      try {
        waiter.resolve(checkedReply(reply ?? {}));
      } catch (error) {
        waiter.reject(error);
      }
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

  // Sends one message; resolves with the reply object, or rejects with a
  // HostMismatchError when the host is of another build.
  request(message) {
    this.open();
    const port = this.port;
    return new Promise((resolve, reject) => {
      this.pending.push({ resolve, reject });
      try {
        port.postMessage(versioned(message, extensionVersion(this.runtime)));
      } catch (error) {
        this.pending.pop();
        reject(error instanceof HostError ? error : new HostError(error?.message));
      }
    });
  }
}

// A frame the host sent unasked.
export const isNotice = (frame) => typeof frame?.notice === 'string' && !('message' in frame);

// One message on a connection of its own (the popup's way): the host is
// started for it and ends when it is answered.
export function sendOnce(runtime, message, name = HOST_NAME) {
  return new Promise((resolve, reject) => {
    try {
      const answered = (reply) => {
        try {
          resolve(checkedReply(reply ?? {}));
        } catch (error) {
          reject(error);
        }
      };
      const result = runtime.sendNativeMessage(name, versioned(message, extensionVersion(runtime)), (reply) => {
        const error = runtime.lastError;
        if (error) reject(new HostError(error.message));
        else answered(reply);
      });
      // Browsers with promise-only APIs ignore the callback and return a promise.
      if (result && typeof result.then === 'function') result.then(answered, (e) => reject(new HostError(e?.message)));
    } catch (error) {
      reject(new HostError(error?.message));
    }
  });
}

// Why a "getSettings" reply could not be used, in plain words for the popup.
export class SettingsReplyError extends Error {
  constructor(message) {
    super(message);
    this.name = 'SettingsReplyError';
  }
}

// How often a text that changes while it comes in parts is read again.
const PART_ATTEMPTS = 3;

// How many parts to ask for at once on one connection (HostConnection). A
// host started per message (sendOnce) is asked one part at a time: each
// such host reads the whole text.
export const ONE_CONNECTION = { inFlight: 4 };

// A message whose text (`name`) may come in parts: asked with `ask`; a text
// too large for one reply comes as `${name}Parts`, the count of its parts,
// and each part is asked for by index (`partFunction`); the parts joined are
// the text, put back as `name`. Parts of a text that changed meanwhile
// carry another `${name}Hash`: the text is read again from the start.
// Up to `inFlight` questions for parts are asked before the first is
// answered: on one connection the host then writes the next part while the
// browser takes in the one before.
async function requestWhole(request, { ask, partFunction, name, what, missing, inFlight = 1 }) {
  for (let attempt = 1; ; attempt++) {
    const message = checkedReply(await request({ function: ask }))?.message;
    if (!message || typeof message !== 'object') throw new SettingsReplyError(missing);
    if (!(`${name}Parts` in message)) return message;
    const { [`${name}Parts`]: count, [`${name}Hash`]: hash, ...rest } = message;
    if (!Number.isInteger(count) || count < 0)
      throw new SettingsReplyError(`Vesmara’s helper program named ${JSON.stringify(count)} parts of ${what}.`);
    const parts = new Array(count);
    let next = 0;
    let whole = true;
    const askOn = async () => {
      while (whole && next < count) {
        const index = next++;
        const part = checkedReply(await request({ function: partFunction, index: String(index) }))?.message;
        if (part?.[`${name}Hash`] !== hash || typeof part[`${name}Part`] !== 'string') whole = false;
        else parts[index] = part[`${name}Part`];
      }
    };
    await Promise.all(Array.from({ length: Math.min(Math.max(1, inFlight), count) }, askOn));
    if (whole) return { ...rest, [name]: parts.join('') };
    if (attempt >= PART_ATTEMPTS)
      throw new SettingsReplyError(`${what[0].toUpperCase()}${what.slice(1)} changed each of the ${PART_ATTEMPTS} times it was read; ` +
        'it is read again at the next change.');
  }
}

// The message of the host's "getSettings" reply, asked through `request`
// (a message in, a promise of the reply out), the site list joined where it
// came in parts ("siteSettingsParts", "getSettingsPart"). Ask on one
// connection (HostConnection): one host process then reads the list once
// and answers every part from it, and `inFlight` (ONE_CONNECTION) lets it
// answer ahead. A global value too large for any reply is left out, and
// "leftOut" says so (lib/settings.js reports it).
export function requestSettings(request, { inFlight = 1 } = {}) {
  return requestWhole(request, {
    inFlight, ask: 'getSettings', partFunction: 'getSettingsPart', name: 'siteSettings', what: 'the per-site list',
    missing: 'Vesmara’s helper program answered without the settings: most likely its reply ' +
      'was larger than the browser takes (1 MiB) and this version of the helper cannot send it in parts. ' +
      'The settings in use stay as they were.',
  });
}

// The message of the host's "getPresets" reply, the presets text joined
// where it came in parts ("presetsParts", "getPresetsPart").
export function requestPresets(request, { inFlight = 1 } = {}) {
  return requestWhole(request, {
    inFlight, ask: 'getPresets', partFunction: 'getPresetsPart', name: 'presets', what: 'Vesmara’s presets',
    missing: 'Vesmara’s helper program answered without the presets: most likely they were larger than ' +
      'the browser takes in one reply (1 MiB) and this version of the helper cannot send them in parts.',
  });
}

// A change ("saveSettings", "forceExtensionReset") the host did not make:
// it answered {"message": {"error": "<what failed>: <why>"}} (the store
// refused, or a value broke the rules), and nothing of the change was kept.
export class HostRefusalError extends Error {
  constructor(reason) {
    super(reason);
    this.name = 'HostRefusalError';
    this.reason = reason;
  }
}

// The host's reply to a change, or a HostRefusalError when the reply says
// the change was not made (a HostMismatchError when the host is of another
// build). Any other reply ({} above all) means it was.
export function checkedChange(reply) {
  const error = checkedReply(reply)?.message?.error;
  if (typeof error === 'string') throw new HostRefusalError(error);
  return reply;
}

// The host's name for one version of a site list ("siteSettingsHash"): the
// 64-bit FNV-1a hash of the text's UTF-8 bytes, in 16 hex digits. A save
// that changed a list read before names it as "siteSettingsBase", so the
// host can refuse it when the list changed meanwhile. Computed in four
// 16-bit limbs: the prime is 2^40 + 0x1b3.
export function siteListFingerprint(text) {
  let h0 = 0x2325, h1 = 0x8422, h2 = 0x9ce4, h3 = 0xcbf2;
  for (const byte of new TextEncoder().encode(text)) {
    h0 ^= byte;
    const t0 = h0 * 0x1b3;
    const t1 = h1 * 0x1b3 + (t0 >>> 16);
    const t2 = h2 * 0x1b3 + h0 * 0x100 + (t1 >>> 16);
    const t3 = h3 * 0x1b3 + h1 * 0x100 + (t2 >>> 16);
    h0 = t0 & 0xffff;
    h1 = t1 & 0xffff;
    h2 = t2 & 0xffff;
    h3 = t3 & 0xffff;
  }
  return [h3, h2, h1, h0].map((limb) => limb.toString(16).padStart(4, '0')).join('');
}

// The per-container list's fingerprint ("containerSettingsBase"): the same
// rule as a site list's (containerListFingerprint in Settings/ContainerList).
export const containerListFingerprint = siteListFingerprint;

// How often a change to a list is read and made again when the list keeps
// changing under it.
const SAVE_ATTEMPTS = 5;

// Saves a change to one list (`field` of "saveSettings", its base in
// `${field}Base`, the host's answer that it changed in `changed`) made by
// `change` (the list as read in, the new list's text out) against the list
// as `read` gives it ({text}), read again and made again while the host
// answers that the list changed meanwhile. Resolves to the text saved; a
// save the host refused rejects with a HostRefusalError.
async function saveList(request, read, change, { field, changed, what }) {
  for (let attempt = 1; ; attempt++) {
    const { text } = await read();
    const list = change(text);
    const reply = checkedChange(
      await request({ function: 'saveSettings', [field]: list, [`${field}Base`]: siteListFingerprint(text) }));
    if (reply?.message?.[changed] !== 'true') return list;
    if (attempt >= SAVE_ATTEMPTS)
      throw new SettingsReplyError(`${what} changed each of the ${SAVE_ATTEMPTS} times Vesmara tried to save; ` +
        'nothing was saved. Try again.');
  }
}

// The site list's change ("siteSettings", "siteSettingsBase").
export function saveSiteList(request, read, change) {
  return saveList(request, read, change,
    { field: 'siteSettings', changed: 'siteSettingsChanged', what: 'The per-site list' });
}

// The per-container list's change ("containerSettings",
// "containerSettingsBase"), the same way.
export function saveContainerList(request, read, change) {
  return saveList(request, read, change,
    { field: 'containerSettings', changed: 'containerSettingsChanged', what: 'The per-container list' });
}
