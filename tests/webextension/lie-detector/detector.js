// A fingerprint lie detector: what a site can check to tell that the
// browser is not what its user agent says. Every check that fails is one
// lie; a function of the browser that fails any of the tests for a
// function it did not write itself counts once, under its name.
//
// When it has run, window.lieReport holds {lies: [text], details} and
// document.body's data-done is "true".
(() => {
  'use strict';

  const lies = [];
  const details = {};
  const lie = (text) => lies.push(text);
  const ua = navigator.userAgent;
  const EXTENSION_URL = /(chrome|moz|safari(-web)?)-extension:\/\//;

  const claims = {
    ios: /\b(iPhone|iPad|iPod)\b/.test(ua),
    android: /\bAndroid\b/.test(ua),
    windows: /\bWindows\b/.test(ua),
    mac: /\bMacintosh\b/.test(ua) && !/\b(iPhone|iPad)\b/.test(ua),
    firefox: /\bFirefox\/\d/.test(ua) && !/\b(iPhone|iPad)\b/.test(ua),
  };
  claims.handheld = claims.ios || claims.android;
  claims.chromium = !claims.ios && /\b(Chrome|Chromium|HeadlessChrome)\/\d/.test(ua);
  claims.safari = !claims.chromium && !claims.firefox && /\bAppleWebKit\//.test(ua);
  claims.major = Number((/\b(?:Chrome|Chromium|HeadlessChrome)\/(\d+)/.exec(ua) || [])[1] || 0);
  const engineIsChromium = typeof window.chrome === 'object';

  // -------------------------------------------------- a browser's functions

  function frameRealm() {
    const frame = document.createElement('iframe');
    frame.style.display = 'none';
    document.documentElement.append(frame);
    return frame.contentWindow;
  }
  const realm = frameRealm();

  // Each test answers true when the function behaves as the browser's own.
  function functionTests(fn, name, { constructor = false } = {}) {
    const expected = `function ${name}() { [native code] }`;
    const failed = [];
    const check = (label, test) => {
      try {
        if (!test()) failed.push(label);
      } catch (error) {
        failed.push(`${label} (${error && error.message})`);
      }
    };
    check('toString', () => Function.prototype.toString.call(fn) === expected);
    check('toString from another realm', () => realm.Function.prototype.toString.call(fn) === expected);
    check('name', () => fn.name === name);
    if (!constructor) {
      check('no prototype', () => !('prototype' in fn));
      check('own keys', () => Object.getOwnPropertyNames(fn).join() === 'length,name');
      check('not a constructor', () => {
        try {
          new fn(); // eslint-disable-line new-cap
        } catch (error) {
          return error instanceof TypeError;
        }
        return false;
      });
      check('class extends', () => {
        try {
          eval('(class extends fn {})'); // eslint-disable-line no-eval
        } catch (error) {
          return error instanceof TypeError;
        }
        return false;
      });
    }
    // A proxy lets a cyclic prototype through, and then recurses.
    check('reflect set proto', () => {
      const before = Object.getPrototypeOf(fn);
      const set = Reflect.setPrototypeOf(fn, Object.create(fn));
      if (set) Reflect.setPrototypeOf(fn, before);
      return set === false;
    });
    check('too much recursion', () => {
      const before = Object.getPrototypeOf(fn);
      try {
        Object.setPrototypeOf(fn, Object.create(fn));
        Object.setPrototypeOf(fn, before);
        return false;
      } catch (error) {
        return error instanceof TypeError && /cyclic/i.test(error.message);
      }
    });
    // The stack of a browser's TypeError: its own frame, then the callers.
    check('stack', () => {
      function you() { return Object.create(fn).toString(); }
      function cant() { return you(); }
      function hack() { return cant(); }
      try {
        hack();
      } catch (error) {
        const lines = String(error.stack).split('\n');
        if (EXTENSION_URL.test(error.stack)) return false;
        if (!(error instanceof TypeError)) return false;
        if (!engineIsChromium) return true;
        return /at Function\.toString \(<anonymous>\)/.test(lines[1]) && /at you/.test(lines[2]) &&
          /at cant/.test(lines[3]) && /at hack/.test(lines[4]);
      }
      return false;
    });
    return failed;
  }

  function getterTests(proto, property) {
    const desc = Object.getOwnPropertyDescriptor(proto, property);
    if (!desc || !desc.get) return null;
    const failed = functionTests(desc.get, `get ${property}`);
    // Called on something else, the browser's getter throws from the caller.
    try {
      const wrong = function callsWithWrongReceiver() { return desc.get.call(Object.create(proto === window ? Window.prototype : proto)); };
      wrong();
      failed.push('receiver check');
    } catch (error) {
      const lines = String(error.stack).split('\n');
      if (EXTENSION_URL.test(error.stack)) failed.push('extension in stack');
      else if (!/callsWithWrongReceiver/.test(lines[1] || '')) failed.push(`extra stack frame: ${lines[1]}`);
    }
    if (desc.enumerable !== true || desc.configurable !== true) failed.push('descriptor');
    if (desc.set) {
      const setter = functionTests(desc.set, `set ${property}`);
      if (setter.length) failed.push(`setter: ${setter.join(', ')}`);
    }
    return failed;
  }

  function apiLies() {
    const subjects = [];
    const getters = (ctor, names) => {
      if (!ctor) return;
      for (const name of names) subjects.push([`${ctor.name}.${name}`, () => getterTests(ctor.prototype, name)]);
    };
    getters(window.Navigator, ['userAgent', 'appVersion', 'platform', 'vendor', 'productSub', 'maxTouchPoints', 'hardwareConcurrency', 'language']);
    getters(window.NavigatorUAData, ['brands', 'mobile', 'platform']);
    getters(window.Screen, ['width', 'height', 'availWidth', 'availHeight']);
    getters(window.ScreenOrientation, ['type', 'angle']);
    getters(window.PerformanceResourceTiming, ['serverTiming']);
    getters(window.MediaQueryList, ['media', 'matches']);
    // What a touch device adds: its handlers, on the window and on documents.
    for (const name of ['ontouchstart', 'onorientationchange', 'orientation', 'onclick'])
      if (Object.getOwnPropertyDescriptor(window, name)) subjects.push([`window.${name}`, () => getterTests(window, name)]);
    getters(window.Document, ['ontouchstart']);
    const methods = [
      ['Function.prototype.toString', Function.prototype.toString, 'toString'],
      ['NavigatorUAData.getHighEntropyValues', window.NavigatorUAData && NavigatorUAData.prototype.getHighEntropyValues, 'getHighEntropyValues'],
      ['Document.createEvent', Document.prototype.createEvent, 'createEvent'],
      ['window.matchMedia', window.matchMedia, 'matchMedia'],
      ['URL.createObjectURL', URL.createObjectURL, 'createObjectURL'],
      ['Date.getTimezoneOffset', Date.prototype.getTimezoneOffset, 'getTimezoneOffset'],
    ];
    for (const [label, fn, name] of methods) if (fn) subjects.push([label, () => functionTests(fn, name)]);
    for (const name of ['Worker', 'SharedWorker'])
      if (window[name]) subjects.push([name, () => functionTests(window[name], name, { constructor: true })]);
    const found = {};
    for (const [label, run] of subjects) {
      const failed = run();
      if (failed && failed.length) {
        found[label] = failed;
        lie(`${label}: ${failed.join(', ')}`);
      }
    }
    details.functions = found;
  }

  // -------------------------------------------------- what the page says

  function expectedPlatform() {
    if (claims.ios) return /\biPad\b/.test(ua) ? /^(iPad|MacIntel)$/ : /^(iPhone|iPod)$/;
    if (claims.android) return /^Linux (armv\d+l|aarch64|x86_64|i686)$/;
    if (claims.windows) return /^Win(32|64)$/;
    if (claims.mac) return /^MacIntel$/;
    return /^Linux /;
  }

  function navigatorLies() {
    if (!expectedPlatform().test(navigator.platform)) lie(`navigator.platform "${navigator.platform}" for this user agent`);
    if (!claims.firefox && navigator.appVersion !== ua.replace(/^Mozilla\//, '')) lie('navigator.appVersion');
    const vendor = claims.chromium ? 'Google Inc.' : claims.firefox ? '' : 'Apple Computer, Inc.';
    if (navigator.vendor !== vendor) lie(`navigator.vendor "${navigator.vendor}"`);
    const productSub = claims.firefox ? '20100101' : '20030107';
    if (navigator.productSub !== productSub) lie('navigator.productSub');
    if (Object.getOwnPropertyNames(navigator).length) lie(`own properties on navigator: ${Object.getOwnPropertyNames(navigator)}`);
    if (Object.getOwnPropertyNames(window).some((name) => /vesmara/i.test(name))) lie('a global of an extension');
    // What a script leaves on Error when it reads stacks its own way.
    for (const [where, ErrorCtor] of [['page', Error], ['frame', realm.Error]])
      if (Object.prototype.hasOwnProperty.call(ErrorCtor, 'prepareStackTrace')) lie(`Error.prepareStackTrace left in the ${where}`);
    const timing = performance.getEntriesByType('navigation')[0];
    if (timing && timing.serverTiming.some((t) => /vesmara/i.test(t.name))) lie('server timing of an extension');
  }

  async function userAgentDataLies() {
    const data = navigator.userAgentData;
    if (!claims.chromium) {
      if (data !== undefined || 'NavigatorUAData' in window) lie('userAgentData in a browser without client hints');
      return;
    }
    if (!isSecureContext) return;
    if (!data) {
      lie('no userAgentData');
      return;
    }
    const brands = data.brands.map((b) => `${b.brand} ${b.version}`);
    if (!data.brands.some((b) => /Chrom/.test(b.brand) && Number(b.version) === claims.major)) lie(`brands ${brands} for Chrome/${claims.major}`);
    const platform = claims.android ? 'Android' : claims.windows ? 'Windows' : claims.mac ? 'macOS' : 'Linux';
    if (data.platform !== platform) lie(`userAgentData.platform "${data.platform}"`);
    if (data.mobile !== /\bMobile\b/.test(ua)) lie('userAgentData.mobile');
    const high = await data.getHighEntropyValues(['uaFullVersion', 'fullVersionList', 'platformVersion']);
    details.fullVersion = high.uaFullVersion;
    details.fullVersionList = high.fullVersionList;
    const parts = String(high.uaFullVersion).split('.').map(Number);
    if (parts.length !== 4 || parts[2] === 0) lie(`full version ${high.uaFullVersion} has no build number`);
    for (const { brand, version } of high.fullVersionList || []) {
      const listed = data.brands.find((b) => b.brand === brand);
      if (!listed || String(version).split('.')[0] !== listed.version) lie(`fullVersionList ${brand} ${version}`);
    }
  }

  // -------------------------------------------------- frames and workers

  const seenHere = () => ({
    userAgent: navigator.userAgent,
    platform: navigator.platform,
    maxTouchPoints: navigator.maxTouchPoints,
    screen: `${screen.width}x${screen.height}`,
  });
  const seenIn = (win) => ({
    userAgent: win.navigator.userAgent,
    platform: win.navigator.platform,
    maxTouchPoints: win.navigator.maxTouchPoints,
    screen: `${win.screen.width}x${win.screen.height}`,
  });

  function frameLies() {
    const here = JSON.stringify(seenHere());
    const realms = {};
    // Read at once, before anything could have run in them.
    realms['about:blank frame'] = seenIn(realm);
    const srcdoc = document.createElement('iframe');
    srcdoc.srcdoc = '<p>x</p>';
    document.documentElement.append(srcdoc);
    realms['srcdoc frame'] = seenIn(srcdoc.contentWindow);
    const nested = realm.document.createElement('iframe');
    realm.document.documentElement.append(nested);
    realms['frame in a frame'] = seenIn(nested.contentWindow);
    try {
      const opened = window.open('about:blank', '_blank');
      if (opened) {
        realms['opened window'] = seenIn(opened);
        // Its toString knows this page's functions too.
        const get = Object.getOwnPropertyDescriptor(Navigator.prototype, 'userAgent').get;
        if (opened.Function.prototype.toString.call(get) !== 'function get userAgent() { [native code] }') lie('opened window: toString of the page\'s getter');
        opened.close();
      }
    } catch {
      // popups refused: nothing to compare
    }
    details.frames = realms;
    for (const [name, seen] of Object.entries(realms)) if (JSON.stringify(seen) !== here) lie(`${name} differs: ${JSON.stringify(seen)}`);
  }

  const timeout = (ms) => new Promise((resolve) => setTimeout(() => resolve({ error: 'no answer' }), ms));

  async function workerLies() {
    const url = new URL('probe-worker.js', location.href).href;
    const results = {};
    results.dedicated = await Promise.race([new Promise((resolve) => {
      const worker = new Worker(url);
      worker.onmessage = (event) => resolve(event.data);
      worker.onerror = (event) => resolve({ error: String(event.message) });
    }), timeout(5000)]);
    if (window.SharedWorker) {
      results.shared = await Promise.race([new Promise((resolve) => {
        const worker = new SharedWorker(url, { name: 'probe' });
        worker.port.onmessage = (event) => resolve(event.data);
        worker.onerror = (event) => resolve({ error: String(event.message) });
      }), timeout(5000)]);
    }
    if (navigator.serviceWorker && isSecureContext) {
      results.service = await Promise.race([(async () => {
        const registration = await navigator.serviceWorker.register(url);
        const worker = registration.installing || registration.waiting || registration.active;
        if (worker.state !== 'activated')
          await new Promise((resolve) => worker.addEventListener('statechange', () => worker.state === 'activated' && resolve()));
        const channel = new MessageChannel();
        const answer = new Promise((resolve) => { channel.port1.onmessage = (event) => resolve(event.data); });
        worker.postMessage('seen', [channel.port2]);
        const seen = await answer;
        await registration.unregister();
        return seen;
      })().catch((error) => ({ error: String(error) })), timeout(10000)]);
    }
    details.workers = results;
    for (const [kind, seen] of Object.entries(results)) {
      if (seen.error) {
        lie(`${kind} worker: ${seen.error}`);
        continue;
      }
      if (seen.userAgent !== navigator.userAgent || seen.platform !== navigator.platform)
        lie(`${kind} worker reports "${seen.platform}" ${seen.userAgent}`);
      else if (seen.hasUserAgentData !== ('userAgentData' in navigator)) lie(`${kind} worker: userAgentData`);
      else if (seen.toStringNative !== 'function get userAgent() { [native code] }') lie(`${kind} worker: toString`);
    }
  }

  // -------------------------------------------------- the device

  function deviceLies() {
    const touch = [];
    if (claims.handheld) {
      if (!(navigator.maxTouchPoints > 0)) touch.push('maxTouchPoints 0');
      if (!('ontouchstart' in window)) touch.push('no ontouchstart');
      try {
        document.createEvent('TouchEvent');
      } catch {
        touch.push('no TouchEvent');
      }
      if (!matchMedia('(pointer: coarse)').matches) touch.push('no coarse pointer');
      if (matchMedia('(hover: hover)').matches) touch.push('hover');
      if (touch.length) lie(`a ${claims.ios ? 'iPhone' : 'phone'} without touch: ${touch.join(', ')}`);
    }
    const screenProblems = [];
    if (screen.width < innerWidth) screenProblems.push(`screen ${screen.width} narrower than the page ${innerWidth}`);
    if (screen.availWidth > screen.width || screen.availHeight > screen.height) screenProblems.push('available larger than the screen');
    if (claims.handheld && innerWidth < 600) {
      if (!(screen.height > screen.width)) screenProblems.push(`landscape screen ${screen.width}x${screen.height}`);
      if (!/^portrait/.test(screen.orientation ? screen.orientation.type : '')) screenProblems.push('orientation');
      if (screen.width >= 600) screenProblems.push(`screen ${screen.width} wide for a phone`);
    }
    if (!matchMedia(`(device-width: ${screen.width}px)`).matches || !matchMedia(`(device-height: ${screen.height}px)`).matches)
      screenProblems.push('media queries see another screen');
    if (matchMedia('(pointer:coarse)').media !== '(pointer: coarse)') screenProblems.push(`a media query reads back as "${matchMedia('(pointer:coarse)').media}"`);
    details.screen = { width: screen.width, height: screen.height, inner: innerWidth, dpr: devicePixelRatio, touchPoints: navigator.maxTouchPoints };
    if (screenProblems.length) lie(`screen: ${screenProblems.join(', ')}`);
  }

  // -------------------------------------------------- the engine

  function engineLies() {
    if ((claims.safari || claims.firefox) && engineIsChromium) lie('a Chromium engine under a Safari or Firefox user agent');
    if (claims.firefox && !('MozAppearance' in document.documentElement.style)) lie('no Gecko features');
    if (claims.chromium && engineIsChromium) {
      // Features of later Chrome versions than the user agent's.
      const features = [[128, () => typeof Promise.try === 'function'], [135, () => typeof Float16Array === 'function'],
        [136, () => typeof RegExp.escape === 'function'], [140, () => typeof Uint8Array.fromBase64 === 'function']];
      const newer = features.filter(([version, test]) => version > claims.major && test()).map(([version]) => version);
      if (newer.length) lie(`features of Chrome ${newer.join(', ')} under Chrome/${claims.major}`);
    }
  }

  function stackLies() {
    try {
      Object.create(Function.prototype.toString).toString();
    } catch (error) {
      if (EXTENSION_URL.test(String(error.stack))) lie('an extension in an error stack');
    }
  }

  // The page's own functions, called by the browser's: no other frame
  // between them.
  function callbackLies() {
    const stacks = [];
    const capture = () => stacks.push(new Error().stack);
    const element = document.createElement('div');
    if ('ontouchstart' in element && window.TouchEvent) {
      element.ontouchstart = capture;
      element.dispatchEvent(new TouchEvent('touchstart'));
    }
    matchMedia({ toString() { capture(); return '(pointer: coarse)'; } });
    try {
      new Worker({ toString() { capture(); return 'probe-worker.js'; } }).terminate();
    } catch {
      // a policy against it
    }
    if (stacks.some((stack) => EXTENSION_URL.test(stack))) lie('an extension in the stack of the page\'s own function');
  }

  async function run() {
    const steps = [apiLies, navigatorLies, userAgentDataLies, frameLies, workerLies, deviceLies, engineLies, stackLies, callbackLies];
    for (const step of steps) {
      try {
        await step();
      } catch (error) {
        lie(`${step.name} failed: ${error && error.message}`);
      }
    }
    window.lieReport = { lies, details, userAgent: ua };
    document.getElementById('report').textContent = `${lies.length} lies\n${lies.join('\n')}\n\n${JSON.stringify(details, null, 2)}`;
    document.body.dataset.done = 'true';
  }
  // ?manual: the page that loads it says when (window.runLieDetector()).
  window.runLieDetector = run;
  if (!/[?&]manual\b/.test(location.search)) addEventListener('load', () => { run(); });
})();
