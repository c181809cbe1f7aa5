// The disguise as a site can probe it, in a real Chromium with the extension
// and its host: a lie detector page of our own (tests/webextension/lie-detector)
// and the checks of each promise the page script makes, for a Chrome on
// Windows, a Chrome on an Android phone and a Safari on an iPhone. Pages
// come from a loopback server under test names the browser treats as
// secure (so that client hints and service workers are there).
//
// Environment: VESMARA_BIN_DIR (vesmara-cli, vesmara-extension),
// VESMARA_EXTENSION_DIR (the Chromium variant), optionally CHROMIUM.
// Exits 77 (skipped) only when there is no Chromium to run.
//
// With --measure it only prints what the detector finds for each disguise
// (for comparing versions of the extension by hand), and checks nothing.

import { chromium } from 'playwright-core';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  builtVesmara, eventually, extensionWorker, launchChromiumWithExtension, logger, skipWithout, temporaryVesmara,
} from './e2e-common.mjs';

const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
skipWithout(chromiumPath, 'Chromium');
const { binDir, extensionDir, chromiumExtensionId } = builtVesmara();
const measureOnly = process.argv.includes('--measure');
const detectorDir = path.join(path.dirname(fileURLToPath(import.meta.url)), 'lie-detector');

// The presets' user agents (iOS version filled in).
const DISGUISES = [
  {
    host: 'chrome-windows.vesmara.test', viewport: 'desktop', chromiumEngine: true,
    userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/144.0.0.0 Safari/537.36',
  },
  {
    host: 'chrome-android.vesmara.test', viewport: 'mobile', chromiumEngine: true,
    userAgent: 'Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/145.0.0.0 Mobile Safari/537.36',
  },
  {
    host: 'iphone.vesmara.test', viewport: 'mobile', chromiumEngine: false,
    userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Mobile/15E148 Safari/604.1',
  },
];

const log = logger();
const { tmp, env, run, cli } = temporaryVesmara(binDir, 'vesmara-disguise-');
const profile = path.join(tmp, 'profile');

// The detector's files, and pages whose frames and workers record what
// their first script saw.
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://x');
  const send = (type, body) => {
    res.writeHead(200, { 'content-type': type, 'cache-control': 'no-store' });
    res.end(body);
  };
  if (url.pathname === '/lie-detector/headers') return send('application/json', JSON.stringify(req.headers));
  if (url.pathname.startsWith('/lie-detector/')) {
    const name = path.basename(url.pathname) || 'index.html';
    const file = path.join(detectorDir, name);
    if (!existsSync(file)) {
      res.writeHead(404);
      return res.end();
    }
    return send(name.endsWith('.js') ? 'text/javascript' : 'text/html', readFileSync(file));
  }
  if (url.pathname === '/shared.js')
    return send('text/javascript', `onconnect = (e) => e.ports[0].postMessage({ userAgent: navigator.userAgent, platform: navigator.platform,
      location: location.href, text: Function.prototype.toString.call(Object.getOwnPropertyDescriptor(WorkerNavigator.prototype, 'userAgent').get) });`);
  if (url.pathname === '/child')
    return send('text/html', '<!doctype html><script>window.first = navigator.userAgent;</script>');
  return send('text/html', `<!doctype html><html><head><script>
    window.first = { userAgent: navigator.userAgent, touchPoints: navigator.maxTouchPoints };
    </script></head><body>
    <iframe id="srcdoc" srcdoc="<script>window.first = navigator.userAgent;</script>"></iframe>
    <iframe id="child" src="/child"></iframe>
    </body></html>`);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const port = server.address().port;
const at = (host, page = '') => `http://${host}:${port}/${page}`;

run('vesmara-extension', ['--register', '--browser', 'chromium', '--user-data-dir', profile]);
cli('presets', 'list');

const context = await launchChromiumWithExtension(chromium, {
  chromiumPath, profile, extensionDir, env,
  resolve: ['*.vesmara.test'],
  args: ['--screen-info={1280x800}', `--unsafely-treat-insecure-origin-as-secure=${DISGUISES.map((d) => at(d.host).slice(0, -1)).join(',')}`],
});

let failed = false;
try {
  const worker = await extensionWorker(context);
  await eventually('the extension talks to the host', async () =>
    (await worker.evaluate(async () => (await chrome.storage.session.get('status')).status))?.state === 'connected');

  const page = await context.newPage();
  // The browser alone, for comparison.
  await page.goto(at('127.0.0.1', 'lie-detector/index.html?manual'));
  const own = await page.evaluate(async () => {
    await window.runLieDetector();
    return window.lieReport;
  });
  log(`the browser itself: ${own.lies.length} lies${own.lies.map((l) => `\n    ${l}`).join('')}`);

  for (const { host, userAgent, viewport } of DISGUISES) cli('sites', 'add', host, '--user-agent', userAgent, '--viewport', viewport);
  await eventually('the extension has the entries', async () => {
    const kept = await worker.evaluate(async () => (await chrome.storage.local.get('pageConfigs')).pageConfigs);
    return DISGUISES.every((d) => kept?.sites.some((site) => site.domain === d.host));
  });

  const reports = {};
  for (const disguise of DISGUISES) {
    await page.goto(at(disguise.host, 'lie-detector/index.html?manual'));
    assert.equal(await page.evaluate(() => navigator.userAgent), disguise.userAgent, `${disguise.host}: the disguise applies`);
    // The page laid out for a phone first (the tab's zoom follows the page).
    if (disguise.viewport === 'mobile') await eventually(`${disguise.host}: a phone-wide page`, async () => (await page.evaluate(() => innerWidth)) < 600);
    reports[disguise.host] = await page.evaluate(async () => {
      await window.runLieDetector();
      return window.lieReport;
    });
    const { lies } = reports[disguise.host];
    log(`${disguise.host}: ${lies.length} lies${lies.map((l) => `\n    ${l}`).join('')}`);
    log(`${disguise.host}: ${JSON.stringify(reports[disguise.host].details.screen)} full version ${reports[disguise.host].details.fullVersion ?? '-'}`);
  }

  if (!measureOnly) {
    assert.deepEqual(own.lies, [], 'the browser itself tells no lie');
    for (const disguise of DISGUISES.filter((d) => d.chromiumEngine))
      assert.ok(reports[disguise.host].lies.length <= 2, `${disguise.host}: ${reports[disguise.host].lies.join('; ')}`);
    // Safari on Chromium: the engine shows, and service workers are the
    // browser's own; nothing else.
    const iphone = reports['iphone.vesmara.test'].lies;
    assert.ok(iphone.some((l) => /Chromium engine/.test(l)), iphone.join('; '));
    assert.deepEqual(iphone.filter((l) => !/Chromium engine|^service worker/.test(l)), [], 'the iPhone disguise');
    // A service worker keeps the browser's own navigator, but what it
    // fetches carries the chosen user agent.
    for (const disguise of DISGUISES)
      assert.equal(reports[disguise.host].details.workers.service.requestUserAgent, disguise.userAgent, `${disguise.host}: a service worker's request`);

    // The same disguise as a tab's own setting ("This tab only"), on a site
    // without an entry under a global setting of another kind: no more lies
    // than as a site entry.
    const android = DISGUISES[1];
    cli('global', 'set', '--user-agent', DISGUISES[0].userAgent, '--viewport', 'desktop');
    await eventually('the extension has the global setting', async () => {
      const kept = await worker.evaluate(async () => (await chrome.storage.local.get('pageConfigs')).pageConfigs);
      return kept?.configs?.[kept.global]?.userAgent === DISGUISES[0].userAgent;
    });
    const tab = await context.newPage();
    await tab.goto(at('127.0.0.1', 'lie-detector/index.html?manual'));
    const tabId = await worker.evaluate(async () => (await chrome.tabs.query({ url: 'http://127.0.0.1/*' }))[0]?.id);
    const extensionPage = await context.newPage();
    await extensionPage.goto(`chrome-extension://${chromiumExtensionId}/popup/popup.html?tab=${tabId}`);
    const set = await extensionPage.evaluate(([id, userAgent]) => chrome.runtime.sendMessage({
      type: 'vesmara-tab', tabId: id, setting: { userAgent, viewport: 'Mobile', name: 'Android' } }), [tabId, android.userAgent]);
    assert.deepEqual(set, { ok: true });
    await extensionPage.close();
    await eventually('the tab\'s own disguise applies', async () => {
      await tab.goto(at('127.0.0.1', 'lie-detector/index.html?manual'));
      return (await tab.evaluate(() => navigator.userAgent)) === android.userAgent && (await tab.evaluate(() => innerWidth)) < 600;
    });
    const tabReport = await tab.evaluate(async () => {
      await window.runLieDetector();
      return window.lieReport;
    });
    log(`${android.host}'s disguise as this tab's own: ${tabReport.lies.length} lies${tabReport.lies.map((l) => `\n    ${l}`).join('')}`);
    assert.ok(tabReport.lies.length <= reports[android.host].lies.length,
      `no more lies than as a site entry: ${tabReport.lies.join('; ')} against ${reports[android.host].lies.join('; ')}`);
    // A service worker belongs to its site, not to a tab: what it fetches
    // carries the site's setting (here the global one).
    assert.equal(tabReport.details.workers.service.requestUserAgent, DISGUISES[0].userAgent, 'a service worker\'s request');
    await tab.close();
    cli('global', 'set', '--user-agent', '', '--viewport', 'default');

    // Each promise on its own, on the Android phone's site.
    await page.goto(at(android.host, 'frames'));
    await page.waitForFunction(() => document.getElementById('child').contentWindow.first !== undefined);
    const seen = await page.evaluate(async () => {
      const nativeText = (name) => `function ${name}() { [native code] }`;
      const frame = document.createElement('iframe');
      document.body.append(frame);
      const frameToString = frame.contentWindow.Function.prototype.toString;
      const getters = ['userAgent', 'platform', 'appVersion', 'vendor', 'productSub', 'maxTouchPoints']
        .map((name) => [name, frameToString.call(Object.getOwnPropertyDescriptor(Navigator.prototype, name).get) === nativeText(`get ${name}`)]);
      const opened = window.open('about:blank');
      const openedText = opened.Function.prototype.toString.call(Function.prototype.toString);
      const openedUserAgent = opened.navigator.userAgent;
      opened.close();
      let stack = '';
      try {
        Object.create(Function.prototype.toString).toString();
      } catch (error) {
        stack = error.stack;
      }
      let getterStack = '';
      try {
        Object.getOwnPropertyDescriptor(Navigator.prototype, 'userAgent').get.call({});
      } catch (error) {
        getterStack = error.stack;
      }
      // Errors of the other kinds our functions pass on: a refused promise,
      // a constructor's, and a stack the page formats itself.
      const rejected = await navigator.userAgentData.getHighEntropyValues(5).then(() => 'resolved', (error) => error);
      let workerError = null;
      try {
        new Worker('http://[bad');
      } catch (error) {
        workerError = error;
      }
      Error.prepareStackTrace = (error, sites) => sites.map((site) => String(site.getFileName())).join(' ');
      let files = '';
      try {
        Object.getOwnPropertyDescriptor(Navigator.prototype, 'platform').get.call(null);
      } catch (error) {
        files = error.stack;
      }
      delete Error.prepareStackTrace;
      // A frame's empty document, reached before its srcdoc loads: covered
      // from the page, with stacks as clean.
      const early = document.createElement('iframe');
      early.srcdoc = '<p>later</p>';
      document.body.append(early);
      const earlyWindow = early.contentWindow;
      let earlyStack = '';
      try {
        (function callerInPage() {
          earlyWindow.Object.getOwnPropertyDescriptor(earlyWindow.Navigator.prototype, 'userAgent').get.call({});
        })();
      } catch (error) {
        earlyStack = error.stack;
      }
      const earlyUserAgent = earlyWindow.navigator.userAgent;
      // Its functions are of its own realm, as the browser's are.
      const earlyRealm = [earlyWindow.Function.prototype.toString,
        earlyWindow.Object.getOwnPropertyDescriptor(earlyWindow.Navigator.prototype, 'userAgent').get]
        .every((fn) => Object.getPrototypeOf(fn) === earlyWindow.Function.prototype);
      const otherStacks = [rejected instanceof TypeError ? rejected.stack : String(rejected), workerError ? workerError.stack ?? String(workerError) : 'no error', files];
      const shared = await new Promise((resolve) => {
        const worker = new SharedWorker('/shared.js');
        worker.port.onmessage = (event) => resolve(event.data);
      });
      const again = await new Promise((resolve) => {
        const worker = new SharedWorker('/shared.js');
        worker.port.onmessage = (event) => resolve(event.data);
      });
      const high = await navigator.userAgentData.getHighEntropyValues(['uaFullVersion', 'fullVersionList']);
      return {
        first: window.first,
        srcdoc: document.getElementById('srcdoc').contentWindow.first,
        child: document.getElementById('child').contentWindow.first,
        getters,
        toStringOfToString: frameToString.call(Function.prototype.toString),
        openedText,
        openedUserAgent,
        stack,
        getterStack,
        otherStacks,
        earlyStack,
        earlyUserAgent,
        earlyRealm,
        shared,
        sharedAgain: again.location === shared.location,
        high,
        brands: navigator.userAgentData.brands,
        touch: { points: navigator.maxTouchPoints, ontouchstart: 'ontouchstart' in window, coarse: matchMedia('(pointer: coarse)').matches },
        screen: { width: screen.width, height: screen.height, availHeight: screen.availHeight, type: screen.orientation.type },
      };
    });
    assert.deepEqual(seen.first, { userAgent: android.userAgent, touchPoints: 5 }, 'the page\'s first script');
    assert.equal(seen.srcdoc, android.userAgent, 'a srcdoc frame\'s first script');
    assert.equal(seen.child, android.userAgent, 'a frame\'s first script');
    assert.deepEqual(seen.getters.filter(([, native]) => !native), [], 'a fresh frame\'s toString on the page\'s getters');
    assert.equal(seen.toStringOfToString, 'function toString() { [native code] }');
    assert.equal(seen.openedText, 'function toString() { [native code] }', 'a window the page opened');
    assert.equal(seen.openedUserAgent, android.userAgent);
    for (const stack of [seen.stack, seen.getterStack, ...seen.otherStacks]) assert.doesNotMatch(stack, /extension:\/\//);
    assert.match(seen.otherStacks[0], /^TypeError: /, 'getHighEntropyValues refuses what the browser refuses');
    // (The test's own frames come from the tool's evaluate, also unnamed.)
    const ourFrames = (stack) => stack.split('\n').filter((line) => /<anonymous>:\d+:\d+/.test(line) && !/eval at evaluate|UtilityScript|at async <anonymous>/.test(line));
    for (const stack of [seen.getterStack, seen.earlyStack, ...seen.otherStacks]) assert.deepEqual(ourFrames(stack), [], stack);
    assert.equal(seen.earlyUserAgent, android.userAgent, 'a frame reached before its own document loads');
    assert.ok(seen.earlyRealm, 'its functions belong to its realm');
    // (There the browser shows none of the page's frames either: that
    // document is not yet of the page's origin.)
    assert.equal(seen.earlyStack, 'TypeError: Illegal invocation');
    assert.match(seen.stack.split('\n')[1], /at Function\.toString \(<anonymous>\)/, 'the browser\'s own frame, then the page\'s');
    assert.equal(seen.shared.userAgent, android.userAgent, 'a shared worker');
    assert.equal(seen.shared.platform, 'Linux armv8l');
    assert.equal(seen.shared.location, at(android.host, 'shared.js'), 'at its own address');
    assert.equal(seen.shared.text, 'function get userAgent() { [native code] }');
    assert.ok(seen.sharedAgain, 'one shared worker for one script');
    assert.match(seen.high.uaFullVersion, /^145\.0\.[1-9]\d*\.\d+$/, 'a build number');
    for (const { brand, version } of seen.high.fullVersionList) {
      const major = seen.brands.find((b) => b.brand === brand)?.version;
      assert.equal(version.split('.')[0], major, `${brand} ${version}`);
    }
    assert.deepEqual(seen.touch, { points: 5, ontouchstart: true, coarse: true });
    assert.ok(seen.screen.height > seen.screen.width && seen.screen.width < 600 && /^portrait/.test(seen.screen.type), JSON.stringify(seen.screen));
    log('frames, stacks, shared workers, full versions and the phone\'s surfaces hold');

    // A tablet: a tablet's portrait screen, also in a frame.
    const IPAD = 'Mozilla/5.0 (iPad; CPU OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Mobile/15E148 Safari/604.1';
    cli('sites', 'add', 'tablet.vesmara.test', '--user-agent', IPAD, '--viewport', 'tablet');
    await eventually('the tablet entry applies', async () => {
      await page.goto(at('tablet.vesmara.test', 'frames'));
      return (await page.evaluate(() => navigator.userAgent)) === IPAD;
    });
    await eventually('a tablet-wide page', async () => {
      const width = await page.evaluate(() => innerWidth);
      return width >= 600 && width < 1024;
    });
    const tablet = await page.evaluate(() => {
      const frame = document.getElementById('srcdoc').contentWindow;
      return [window, frame].map((win) => ({
        points: win.navigator.maxTouchPoints,
        screen: `${win.screen.width}x${win.screen.height}`,
        type: win.screen.orientation.type,
        platform: win.navigator.platform,
      }));
    });
    assert.deepEqual(tablet[1], tablet[0], 'the frame sees the same device');
    assert.deepEqual(tablet[0], { points: 5, screen: '820x1180', type: 'portrait-primary', platform: 'iPad' });
    log(`a tablet: ${JSON.stringify(tablet[0])}`);
  }
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  await context.close().catch(() => {});
  server.close();
  rmSync(tmp, { recursive: true, force: true });
}
log(failed ? 'FAILED' : 'passed');
process.exit(failed ? 1 : 0);
