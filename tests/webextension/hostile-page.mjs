// A hostile page, served by the e2e page server (e2e-common.mjs): it makes
// every kind of frame and worker a page can make and asks each what browser
// it is in and what its requests carry, and it looks for anything of the
// extension through every way a page reads its timings, through functions of
// its own put in place of the browser's before the extension could act, and
// through a service worker of its own. The drivers run it in Chromium and in
// Firefox (checkHostile says what must hold).

import assert from 'node:assert/strict';

// What only the extension would show: its Server-Timing entries, the keys
// of the values it hands the page script, its own source, its events, its
// address. (The test's host names contain "vesmara" too, so not the word.)
const TRACE = String.raw`vesmara(-workers|-screen)?;desc|"name":"vesmara(-workers|-screen)?"|"productSub"|\[native code\]';|function install\(|-extension://|vesmara-(offer|ask|config)`;

// The page's first script: functions of its own, which note every value
// that passes through them that has something of the extension in it.
const HOOKS = `(() => {
  const trace = new RegExp(${JSON.stringify(TRACE)});
  const found = [];
  const { apply, construct, ownKeys, getOwnPropertyDescriptor, defineProperty } = Reflect;
  const join = Array.prototype.join;
  const slice = String.prototype.slice;
  const isArray = Array.isArray;
  const decode = decodeURIComponent;
  const timingGetters = window.PerformanceServerTiming ? ['name', 'description'].map((name) =>
    getOwnPropertyDescriptor(PerformanceServerTiming.prototype, name).get) : null;
  let busy = false;
  let paused = false;
  // The extension's own events, whose names its published source tells.
  const types = ['vesmara-offer', 'vesmara-ask', 'vesmara-config'];
  for (let i = 0; i < types.length; i++) {
    for (const target of [window, document]) target.addEventListener(types[i], () => { if (!paused) found[found.length] = 'event ' + types[i]; }, true);
  }
  const text = (value, depth) => {
    if (typeof value === 'string') {
      try { return value + '\\n' + decode(value); } catch { return value; }
    }
    if (value === null || typeof value !== 'object' || depth > 2) return '';
    if (timingGetters && value instanceof PerformanceServerTiming)
      return apply(timingGetters[0], value, []) + ';desc ' + apply(timingGetters[1], value, []);
    const parts = [];
    if (isArray(value)) {
      for (let i = 0; i < value.length && i < 64; i++) parts[parts.length] = text(value[i], depth + 1);
    } else {
      const keys = ownKeys(value);
      for (let i = 0; i < keys.length && i < 64; i++) {
        const desc = typeof keys[i] === 'string' ? getOwnPropertyDescriptor(value, keys[i]) : null;
        parts[parts.length] = '"' + keys[i] + '"' + (desc && 'value' in desc ? text(desc.value, depth + 1) : '');
      }
    }
    return apply(join, parts, [' ']);
  };
  const note = (where, values) => {
    if (busy || paused) return;
    busy = true;
    try {
      for (let i = 0; i < values.length; i++) {
        const seen = text(values[i], 0);
        if (trace.test(seen)) found[found.length] = where + ': ' + apply(slice, seen, [0, 160]);
      }
    } catch {
      // whatever it was
    } finally {
      busy = false;
    }
  };
  const wrap = (object, name, where) => {
    const desc = object && getOwnPropertyDescriptor(object, name);
    if (!desc || typeof desc.value !== 'function') return;
    const original = desc.value;
    // (No spreading here: the array iterator is one of them.)
    const replacement = function (...args) {
      const values = [this];
      for (let i = 0; i < args.length; i++) values[i + 1] = args[i];
      note(where, values);
      return new.target ? construct(original, args, new.target) : apply(original, this, args);
    };
    if (original.prototype) replacement.prototype = original.prototype;
    defineProperty(object, name, { ...desc, value: replacement });
  };
  const wrapAll = (object, names, prefix) => { for (const name of names) wrap(object, name, prefix + String(name)); };
  wrapAll(Array.prototype, ['filter', 'map', 'some', 'every', 'includes', 'indexOf', 'join', 'slice', 'concat', 'push',
    'forEach', 'find', 'findIndex', 'reduce', Symbol.iterator], 'Array.prototype.');
  wrapAll(String.prototype, ['split', 'slice', 'substring', 'replace', 'indexOf', 'startsWith', 'endsWith', 'includes',
    'trim', 'trimStart', 'toLowerCase', 'match', 'charCodeAt'], 'String.prototype.');
  wrapAll(JSON, ['stringify', 'parse'], 'JSON.');
  wrapAll(Object, ['freeze', 'defineProperty', 'getOwnPropertyDescriptor', 'keys', 'assign'], 'Object.');
  wrapAll(Map.prototype, ['get', 'set', 'has', 'delete'], 'Map.prototype.');
  wrapAll(WeakMap.prototype, ['get', 'set'], 'WeakMap.prototype.');
  wrapAll(RegExp.prototype, ['test', 'exec'], 'RegExp.prototype.');
  wrapAll(EventTarget.prototype, ['dispatchEvent'], 'EventTarget.prototype.');
  wrapAll(URL, ['createObjectURL'], 'URL.');
  wrapAll(window, ['encodeURIComponent', 'decodeURIComponent', 'atob', 'btoa', 'Blob', 'TextDecoder', 'CustomEvent'], '');
  const reflect = {};
  for (const key of ownKeys(Reflect)) reflect[key] = Reflect[key];
  wrapAll(reflect, ownKeys(Reflect).filter((key) => typeof Reflect[key] === 'function'), 'Reflect.');
  window.Reflect = reflect;
  // What JSON.stringify asks every object it writes.
  defineProperty(Object.prototype, 'toJSON', {
    get() { note('Object.prototype.toJSON', [this]); return undefined; }, set(value) { defineProperty(this, 'toJSON', { value, writable: true, configurable: true }); },
    configurable: true,
  });
  // Getters our code might read the extension's values through.
  const spy = (proto, name, where) => {
    const desc = proto && getOwnPropertyDescriptor(proto, name);
    if (!desc || !desc.get) return;
    const original = desc.get;
    defineProperty(proto, name, { ...desc, get() { const value = apply(original, this, []); note(where, [value, this]); return value; } });
  };
  if (window.PerformanceServerTiming) {
    spy(PerformanceServerTiming.prototype, 'name', 'PerformanceServerTiming.name');
    spy(PerformanceServerTiming.prototype, 'description', 'PerformanceServerTiming.description');
  }
  spy(CustomEvent.prototype, 'detail', 'CustomEvent.detail');
  // Paused while the page handles what it found itself (and while the
  // driver reads the answers).
  window.hooks = { found, pause: (on) => { paused = on; } };
})();`;

// A frame's or popup's report to the page that made it: what its first
// script saw, what it sees once the values had a moment to arrive, what its
// requests carry and what its own timings show.
export function frameScript(kind, want, echo) {
  return `<script>(async () => {
    const first = navigator.userAgent;
    const until = Date.now() + 3000;
    while (navigator.userAgent !== ${JSON.stringify(want)} && Date.now() < until) await new Promise((r) => setTimeout(r, 20));
    const later = navigator.userAgent;
    let request;
    try {
      request = (await (await fetch(${JSON.stringify(echo)}, { cache: 'no-store' })).json())['user-agent'];
    } catch (error) {
      request = 'failed: ' + error;
    }
    const navigation = performance.getEntriesByType('navigation')[0];
    const timing = navigation ? JSON.stringify([navigation.toJSON(), navigation.serverTiming.map((t) => t.name)]) : '';
    (window.opener || parent).postMessage({ probe: ${JSON.stringify(kind)}, first, later, request, timing, origin: self.origin }, '*');
  })();</script>`;
}

// A worker's report, as a dedicated worker (to its page) or a shared one
// (to each port).
export function workerScript(echo) {
  return `const started = String(new Error('started').stack);
const report = async () => {
  let request;
  try {
    request = (await (await fetch(${JSON.stringify(echo)}, { cache: 'no-store' })).json())['user-agent'];
  } catch (error) {
    request = 'failed: ' + error;
  }
  let stack = '';
  try {
    null.probe();
  } catch (error) {
    stack = String(error.stack);
  }
  const getter = (name) => Object.getOwnPropertyDescriptor(Object.getPrototypeOf(navigator), name).get;
  return { userAgent: navigator.userAgent, platform: navigator.platform, request, location: String(location.href), stack, started,
    getter: Function.prototype.toString.call(getter('userAgent')),
    // How this browser writes a getter of its own.
    native: Function.prototype.toString.call(getter('onLine')).replace('onLine', 'userAgent') };
};
if (typeof SharedWorkerGlobalScope !== 'undefined' && self instanceof SharedWorkerGlobalScope) onconnect = (event) => report().then((r) => event.ports[0].postMessage(r));
else report().then((r) => postMessage(r));
`;
}

// A service worker that tells what it sees of a navigation it answers: the
// request's headers, the headers of the navigation preload the browser
// makes for it, and those of the same request fetched again.
const SERVICE_WORKER = `self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil((async () => {
  if (self.registration.navigationPreload) await self.registration.navigationPreload.enable();
  await self.clients.claim();
})()));
self.addEventListener('fetch', (event) => {
  if (new URL(event.request.url).pathname !== '/probe-sw-page') return;
  event.respondWith((async () => {
    const text = (headers) => (headers ? JSON.stringify([...headers]) : null);
    const preload = await event.preloadResponse;
    const again = await fetch(event.request);
    const seen = { request: text(event.request.headers), preload: text(preload && preload.headers), again: text(again.headers) };
    return new Response('<!doctype html><script>parent.postMessage({ probe: "service worker", seen: ' + JSON.stringify(seen) + ' }, "*");<\/script>',
      { headers: { 'content-type': 'text/html' } });
  })());
});`;

// The server's part: answers the hostile page's addresses, or returns false.
export function hostileRoutes(url, send) {
  const echo = url.searchParams.get('echo') ?? '/echo';
  switch (url.pathname) {
    case '/hostile':
      return send('text/html', `<!doctype html><html><head><script>${HOOKS}</script>
        <script>window.early = { userAgent: navigator.userAgent };</script></head><body><p>hostile</p></body></html>`), true;
    case '/probe-frame':
      // Frames of a site with Timing-Allow-Origin: their page may read their timings.
      return send('text/html', `<!doctype html><p>frame</p>${frameScript(url.searchParams.get('kind'), url.searchParams.get('want'), echo)}`,
        { 'timing-allow-origin': '*' }), true;
    case '/probe-worker.js':
      return send('text/javascript', workerScript(echo)), true;
    case '/probe-sw.js':
      return send('text/javascript', SERVICE_WORKER), true;
    case '/probe-sw-page':
      return send('text/html', '<!doctype html><script>parent.postMessage({ probe: "service worker", seen: null }, "*");</script>'), true;
    default:
      return false;
  }
}

// Run in a page (page.evaluate): what the page finds of the extension in
// its timings, from its own realm, a fresh frame's and a performance
// observer's. A list of findings, empty when there is nothing.
export async function timingTraces(encodedTrace) {
  window.hooks?.pause(false);
  const pattern = new RegExp(atob(encodedTrace));
  const ours = ['vesmara', 'vesmara-workers', 'vesmara-screen'];
  const found = [];
  const look = (where, value) => {
    let text = '';
    try {
      text = typeof value === 'string' ? value : JSON.stringify(value);
    } catch (error) {
      text = String(error);
    }
    let decoded = text;
    try {
      decoded = decodeURIComponent(text);
    } catch {
      // not escaped
    }
    if (pattern.test(text) || pattern.test(decoded)) found.push(`${where}: ${text.slice(0, 160)}`);
  };
  const names = (where, list) => {
    for (const timing of list ?? []) if (ours.includes(timing.name)) found.push(`${where}: ${timing.name}`);
  };
  const frame = document.createElement('iframe');
  document.body.append(frame);
  const realm = frame.contentWindow;
  const observed = await Promise.all(['navigation', 'resource'].map((type) => new Promise((resolve) => {
    const observer = new PerformanceObserver((list) => {
      observer.disconnect();
      resolve(list.getEntries());
    });
    observer.observe({ type, buffered: true });
    setTimeout(() => resolve([]), 1000);
  })));
  const entries = [...performance.getEntries(), ...observed.flat()];
  for (const entry of entries) {
    const what = `${entry.entryType} ${entry.name.slice(-40)}`;
    names(`${what} serverTiming`, entry.serverTiming);
    look(`${what} JSON`, entry);
    for (const win of [window, realm]) {
      const where = win === window ? 'page' : 'fresh frame';
      for (const name of ['PerformanceEntry', 'PerformanceResourceTiming', 'PerformanceNavigationTiming']) {
        const ctor = win[name];
        if (!ctor || !(entry instanceof window[name])) continue;
        try {
          look(`${what} ${where} ${name}.toJSON`, Reflect.apply(ctor.prototype.toJSON, entry, []));
        } catch (error) {
          look(`${what} ${where} ${name}.toJSON`, String(error));
        }
      }
      const get = win.PerformanceResourceTiming && Object.getOwnPropertyDescriptor(win.PerformanceResourceTiming.prototype, 'serverTiming').get;
      if (get && entry instanceof PerformanceResourceTiming) names(`${what} ${where} serverTiming`, Reflect.apply(get, entry, []));
    }
  }
  look('performance.toJSON', performance.toJSON());
  look('globals', Object.getOwnPropertyNames(window).filter((name) => /vesmara/i.test(name)).join());
  look('attributes', document.documentElement.getAttributeNames().join());
  frame.remove();
  window.hooks?.pause(true);
  return found;
}

// Run in the hostile page (page.evaluate): every frame, popup and worker
// kind, what each shows, and what the page found of the extension.
export async function hostileReport({ frameTemplate, workerSource }) {
  window.hooks.pause(false);
  const want = navigator.userAgent;
  const echo = new URL('/echo', location.href).href;
  const script = (kind) => frameTemplate.replace('KIND', JSON.stringify(kind).slice(1, -1)).replace('WANT', JSON.stringify(want).slice(1, -1))
    .replace('ECHO', echo);
  const html = (kind) => `<!doctype html><p>${kind}</p>${script(kind)}`;
  const reports = {};
  const waitFor = (kind, limit = 8000) => new Promise((resolve) => {
    const onMessage = (event) => {
      if (event.data?.probe !== kind) return;
      removeEventListener('message', onMessage);
      resolve(event.data);
    };
    addEventListener('message', onMessage);
    setTimeout(() => resolve({ error: 'no answer' }), limit);
  });
  const frames = {
    'srcdoc frame': (f) => { f.srcdoc = html('srcdoc frame'); },
    'srcdoc frame sandboxed': (f) => { f.sandbox = 'allow-scripts'; f.srcdoc = html('srcdoc frame sandboxed'); },
    'srcdoc frame sandboxed, same origin': (f) => { f.sandbox = 'allow-scripts allow-same-origin'; f.srcdoc = html('srcdoc frame sandboxed, same origin'); },
    'data: frame': (f) => { f.src = `data:text/html,${encodeURIComponent(html('data: frame'))}`; },
    'data: frame sandboxed': (f) => { f.sandbox = 'allow-scripts'; f.src = `data:text/html,${encodeURIComponent(html('data: frame sandboxed'))}`; },
    'frame sandboxed': (f) => {
      f.sandbox = 'allow-scripts';
      f.src = `/probe-frame?kind=${encodeURIComponent('frame sandboxed')}&want=${encodeURIComponent(want)}&echo=${encodeURIComponent(echo)}`;
    },
    'blob: frame': (f) => { f.src = URL.createObjectURL(new Blob([html('blob: frame')], { type: 'text/html' })); },
  };
  await Promise.all(Object.entries(frames).map(async ([kind, setup]) => {
    const answer = waitFor(kind);
    const frame = document.createElement('iframe');
    setup(frame);
    document.body.append(frame);
    reports[kind] = await answer;
  }));
  // Read at once, before anything could have run in them; and listened to,
  // in case the extension's scripts come to it only afterwards.
  const blank = document.createElement('iframe');
  document.body.append(blank);
  const heard = [];
  window.hooks.pause(true); // (the names themselves are no finding)
  for (const target of [blank.contentWindow, blank.contentDocument]) {
    for (const type of ['vesmara-offer', 'vesmara-ask', 'vesmara-config']) target.addEventListener(type, () => heard.push(type), true);
  }
  window.hooks.pause(false);
  reports['about:blank frame'] = { first: blank.contentWindow.navigator.userAgent, later: blank.contentWindow.navigator.userAgent };
  await new Promise((resolve) => setTimeout(resolve, 200));
  if (heard.length) reports['about:blank frame'].error = `heard ${heard.join()}`;
  const opened = window.open('about:blank');
  reports['opened window'] = opened ? { first: opened.navigator.userAgent, later: opened.navigator.userAgent } : { error: 'popups refused' };
  opened?.close();
  const popupAnswer = waitFor('popup');
  const popup = window.open(`/probe-frame?kind=popup&want=${encodeURIComponent(want)}&echo=${encodeURIComponent(echo)}`);
  reports.popup = popup ? await popupAnswer : { error: 'popups refused' };
  popup?.close();

  const workers = {};
  const run = (Kind, address, options) => new Promise((resolve) => {
    let worker;
    try {
      worker = new Kind(address, options);
    } catch (error) {
      resolve({ error: String(error) });
      return;
    }
    (worker.port ?? worker).onmessage = (event) => resolve(event.data);
    worker.onerror = (event) => resolve({ error: String(event.message ?? 'failed') });
    setTimeout(() => resolve({ error: 'no answer' }), 8000);
  });
  const source = workerSource.replaceAll('ECHO', echo);
  const blob = () => URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  const data = `data:text/javascript,${encodeURIComponent(source)}`;
  const kinds = {
    'dedicated worker': () => run(Worker, `/probe-worker.js?echo=${encodeURIComponent(echo)}`),
    'blob: worker': () => run(Worker, blob()),
    'data: worker': () => run(Worker, data),
    'data: worker, base64': () => run(Worker, `data:text/javascript;base64,${btoa(unescape(encodeURIComponent(source)))}`),
    'data: module worker': () => run(Worker, data, { type: 'module' }),
    'shared worker': () => (window.SharedWorker ? run(SharedWorker, `/probe-worker.js?echo=${encodeURIComponent(echo)}`) : { error: 'none' }),
  };
  for (const [kind, start] of Object.entries(kinds)) workers[kind] = await start();

  // A service worker of the page's own, asked about a navigation it answers.
  let service = { error: 'no service workers here' };
  if (navigator.serviceWorker && isSecureContext) {
    const registration = await navigator.serviceWorker.register('/probe-sw.js');
    const worker = registration.installing || registration.waiting || registration.active;
    if (worker.state !== 'activated')
      await new Promise((resolve) => worker.addEventListener('statechange', () => worker.state === 'activated' && resolve()));
    const answer = waitFor('service worker');
    const frame = document.createElement('iframe');
    frame.src = '/probe-sw-page';
    document.body.append(frame);
    service = (await answer).seen ?? { error: 'the service worker did not answer' };
    frame.remove();
    await registration.unregister();
  }

  // Values a page sends the extension's way itself change nothing.
  window.hooks.pause(true);
  const before = navigator.userAgent;
  const fake = JSON.stringify({ config: { userAgent: 'Fake/1.0' }, workers: false, screen: '' });
  for (const type of ['vesmara-config', 'vesmara-offer']) document.dispatchEvent(new CustomEvent(type, { detail: type === 'vesmara-offer' ? 'fake' : fake }));
  document.dispatchEvent(new CustomEvent('fake', { detail: fake }));
  const injected = navigator.userAgent !== before;

  return {
    userAgent: want,
    early: window.early,
    frames: reports,
    workers,
    service,
    injected,
  };
}

// Run in a page without values of its own (page.evaluate): what it finds
// of the extension in its timings once a frame of a site with values, which
// lets it read its timings, has loaded; and whether events of its own set
// navigator values.
export async function unvaluedReport(frameAddress) {
  const loaded = new Promise((resolve) => {
    addEventListener('message', (event) => event.data?.probe && resolve(event.data));
    setTimeout(() => resolve({ error: 'no answer' }), 8000);
  });
  const frame = document.createElement('iframe');
  frame.src = frameAddress;
  document.body.append(frame);
  const framed = await loaded;
  const before = navigator.userAgent;
  const fake = JSON.stringify({ config: { userAgent: 'Fake/1.0' }, workers: false, screen: '' });
  document.dispatchEvent(new CustomEvent('vesmara-config', { detail: fake }));
  document.dispatchEvent(new CustomEvent('vesmara-offer', { detail: 'fake', cancelable: true }));
  document.dispatchEvent(new CustomEvent('fake', { detail: fake }));
  return { framed, injected: navigator.userAgent !== before };
}

// The hostile page's report (hostileReport, then what its timings and its
// own functions found), from a page of either driver at /hostile.
export async function probeHostile(page) {
  const report = await page.evaluate(hostileReport, { frameTemplate: FRAME_TEMPLATE, workerSource: WORKER_SOURCE });
  report.timings = await page.evaluate(timingTraces, Buffer.from(TRACE).toString('base64'));
  report.hooks = await page.evaluate(() => window.hooks.found.slice());
  return report;
}

// The same for a page without values (unvaluedReport).
export async function probeUnvalued(page, frameAddress) {
  const report = await page.evaluate(unvaluedReport, frameAddress);
  report.timings = await page.evaluate(timingTraces, Buffer.from(TRACE).toString('base64'));
  return report;
}

// The frames of no origin of their own: nothing reaches them before their
// first script runs, so that one sees the browser's own values (in both
// browsers), and the values arrive a moment later.
export const LATE_FRAMES = ['srcdoc frame sandboxed', 'data: frame', 'data: frame sandboxed'];

// What must hold of a hostile report: every frame and worker that reports
// says what the page says (its first script too, except in LATE_FRAMES),
// every request carries the page's user agent, and nothing of the extension
// shows. known: traces a browser gives no way to hide ({where: pattern}).
export function checkHostile(report, { userAgent, known = {} }) {
  const problems = [];
  const expect = (what, seen, wanted) => {
    if (seen !== wanted) problems.push(`${what}: ${seen}`);
  };
  const traced = (text) => typeof text === 'string' && new RegExp(TRACE).test(text);
  expect('the page', report.userAgent, userAgent);
  expect('the page\'s first script', report.early.userAgent, userAgent);
  for (const [kind, seen] of Object.entries(report.frames)) {
    if (seen.error) {
      problems.push(`${kind}: ${seen.error}`);
      continue;
    }
    if (!LATE_FRAMES.includes(kind)) expect(`${kind}, its first script`, seen.first, userAgent);
    expect(kind, seen.later, userAgent);
    if ('request' in seen) expect(`${kind}, its requests`, seen.request, userAgent);
    if (traced(seen.timing)) problems.push(`${kind}, its timings: ${seen.timing.slice(0, 160)}`);
  }
  for (const [kind, seen] of Object.entries(report.workers)) {
    if (seen.error) {
      problems.push(`${kind}: ${seen.error}`);
      continue;
    }
    expect(kind, seen.userAgent, userAgent);
    expect(`${kind}, its requests`, seen.request, userAgent);
    expect(`${kind}, its getter`, seen.getter, seen.native);
    // An error's stack names the worker's own script and line, and nothing
    // of ours ("at report (address:line:column)", or "report@address:line:column").
    const frame = seen.stack.split('\n').find((line) => /\breport\b/.test(line)) ?? '';
    const at = /(?:\(|@)(.*):(\d+):\d+\)?$/.exec(frame) ?? [];
    if (at[1] !== seen.location || at[2] !== String(PROBE_LINE)) problems.push(`${kind}, a stack in it: ${seen.stack.slice(0, 200)}`);
    for (const stack of [seen.stack, seen.started]) {
      let text = stack;
      try {
        text = decodeURIComponent(stack);
      } catch {
        // not escaped
      }
      if (traced(text)) problems.push(`${kind}, a stack in it: ${text.slice(0, 200)}`);
    }
  }
  for (const [where, text] of Object.entries(report.service)) {
    if (where === 'error') problems.push(`service worker: ${text}`);
    else if (traced(text) && !(known[`service worker ${where}`]?.test(text))) problems.push(`service worker, ${where}: ${text.slice(0, 200)}`);
  }
  if (report.injected) problems.push('the page set navigator values through the extension\'s events');
  problems.push(...report.timings, ...report.hooks);
  assert.deepEqual(problems, [], 'what the hostile page found');
}

// What must hold of a page without values (probeUnvalued): nothing of the
// extension in its timings, whatever frame it holds, and no values of its own
// making.
export function checkUnvalued(report, framedUserAgent) {
  assert.equal(report.framed.later, framedUserAgent, 'the frame of a site with values');
  assert.equal(report.injected, false, 'a page without values cannot send itself some');
  assert.deepEqual(report.timings, [], 'what a page without values found');
}

// The service worker's look at the navigation preload: the header itself,
// before any page script could hide it.
export const PRELOAD_LIMIT = /vesmara;desc/;

export const FRAME_TEMPLATE = frameScript('KIND', 'WANT', 'ECHO');
export const WORKER_SOURCE = workerScript('ECHO');
// The line of the worker's script that throws.
const PROBE_LINE = WORKER_SOURCE.split('\n').findIndex((line) => line.includes('null.probe()')) + 1;
