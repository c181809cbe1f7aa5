// What Vesmara costs a page in a real Chromium, side by side in one run:
// page loads without an extension, with a bare extension of the same
// permissions (an empty service worker, no content scripts), and with
// Vesmara holding no settings, a global setting alone (a phone's user
// agent, no viewport: no zoom), a global setting and a mobile site entry,
// and the same with 2,000 more site entries; then how long a dedicated and
// a shared worker take to start in each (and, in the browser alone, from a
// blob: prelude of one line: the least a prelude costs), and how long a
// change made with the command line takes to reach the browser (from
// starting vesmara-cli to the first request that carries the new header).
// No test: run it by hand
// or from scripts/bench, inside a loopback-only network namespace as the
// browser tests run:
//
//   VESMARA_BIN_DIR=build/bin VESMARA_EXTENSION_DIR=build/share/vesmara/extension/chromium \
//     sh tests/webextension/loopback-only.sh node bench/extension/page-load.mjs
//
// VESMARA_BASELINE_EXTENSION_DIR, when set, names another build of the
// extension (the one before a change, say) that runs beside this one in
// every Vesmara configuration, as "(baseline)".
//
// LOADS (default 30) loads per configuration, the order of the
// configurations rotated each round so that each meets the machine alike;
// WORKERS (default 20) worker starts per kind and configuration; CHANGES
// (default 8) changes per list size. CHROMIUM names the browser. Medians
// throughout; the ratios are against the browser alone and against the
// bare extension. The page: 46 KB of HTML, 3 style sheets, 4 scripts,
// 3 images, 3 same-origin frames and a dedicated worker, from a loopback
// server.

import { chromium } from 'playwright-core';
import { execFile } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { builtVesmara, eventually, skipWithout, temporaryVesmara, SAFARI_IOS, CHROME_ANDROID } from '../../tests/webextension/e2e-common.mjs';

const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
skipWithout(chromiumPath, 'Chromium');
const { binDir, extensionDir } = builtVesmara();
const LOADS = Number(process.env.LOADS ?? 30);
const WORKERS = Number(process.env.WORKERS ?? 20);
const CHANGES = Number(process.env.CHANGES ?? 8);
const HOST = 'bench.vesmara.test';

// ------------------------------------------------------------------ the pages

const TEXT = Array.from({ length: 120 }, (_, i) =>
  `<p class="p${i % 7}">Paragraph ${i}: ${'lorem ipsum dolor sit amet, consectetur adipiscing elit '.repeat(6)}</p>`).join('\n');
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');
const page = (round) => `<!doctype html><html><head><meta charset="utf-8"><title>Bench ${round}</title>
${[1, 2, 3].map((n) => `<link rel="stylesheet" href="/style${n}.css?r=${round}">`).join('\n')}
${[1, 2, 3, 4].map((n) => `<script src="/script${n}.js?r=${round}"></script>`).join('\n')}
</head><body><h1>Bench</h1>
${[1, 2, 3].map((n) => `<img src="/image${n}.png?r=${round}" width="10" height="10" alt="">`).join('\n')}
${[1, 2, 3].map((n) => `<iframe src="/frame?n=${n}&r=${round}" width="200" height="80"></iframe>`).join('\n')}
${TEXT}
<script>new Worker('/worker.js?r=${round}').onmessage = (e) => { window.workerSaid = e.data; };</script>
</body></html>`;

function startServer() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const send = (type, body, headers = {}) => {
      res.writeHead(200, { 'content-type': type, 'cache-control': 'no-store', ...headers });
      res.end(body);
    };
    const p = url.pathname;
    if (p === '/page') return send('text/html', page(url.searchParams.get('r') ?? '0'));
    if (p === '/probe') return send('text/html', '<!doctype html><title>probe</title><p>probe</p>');
    if (p === '/frame') return send('text/html', `<!doctype html><p>frame ${url.searchParams.get('n')}</p><script>document.title = 'f';</script>`);
    if (/^\/style\d\.css$/.test(p)) return send('text/css', `.p${p[6]} { color: #333; margin: 0 0 ${p[6]}px; }`);
    if (/^\/script\d\.js$/.test(p)) return send('text/javascript', `window.s${p[7]} = navigator.userAgent.length + screen.width;`);
    if (/^\/image\d\.png$/.test(p)) return send('image/png', PIXEL);
    if (p === '/worker.js') return send('text/javascript', 'postMessage(navigator.userAgent);');
    if (p === '/start.js') return send('text/javascript', 'postMessage(performance.now());');
    if (p === '/shared.js') return send('text/javascript', 'onconnect = (e) => e.ports[0].postMessage(performance.now());');
    if (p === '/echo') return send('text/plain', req.headers['user-agent'] ?? '');
    res.writeHead(404);
    return res.end();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ------------------------------------------------------------------ the browsers

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
};

const server = await startServer();
const port = server.address().port;
const address = (pathName) => `http://${HOST}:${port}${pathName}`;
const work = temporaryVesmara(binDir, 'vesmara-bench-page-');

function launch(profile, extension, env) {
  return chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    viewport: null,
    env,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--window-size=1280,800',
      ...(extension ? [`--disable-extensions-except=${extension}`, `--load-extension=${extension}`] : []),
      `--host-resolver-rules=MAP ${HOST} 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1`,
    ],
  });
}

// The bare extension: Vesmara's permissions, an empty service worker.
const bareDir = path.join(work.tmp, 'bare');
mkdirSync(bareDir);
const manifest = readFileSync(path.join(extensionDir, 'manifest.json'), 'utf8');
const { permissions, host_permissions: hostPermissions } = JSON.parse(manifest);
writeFileSync(path.join(bareDir, 'manifest.json'), JSON.stringify({
  manifest_version: 3, name: 'Bare', version: '1.0', permissions, host_permissions: hostPermissions,
  background: { service_worker: 'background.js' },
}));
writeFileSync(path.join(bareDir, 'background.js'), '');

const ENTRIES = Array.from({ length: 2000 }, (_, i) => ({ domain: `site${i}.example`, userAgent: i % 2 ? SAFARI_IOS : CHROME_ANDROID }));
const baselineDir = process.env.VESMARA_BASELINE_EXTENSION_DIR;
const vesmaraConfigurations = (dir, suffix) => [
  { name: `Vesmara, no settings${suffix}`, vesmara: 'none', dir },
  { name: `Vesmara, global setting alone${suffix}`, vesmara: 'global', dir },
  { name: `Vesmara, global + mobile site${suffix}`, vesmara: 'one', dir },
  { name: `same + 2,000 entries${suffix}`, vesmara: 'many', dir },
];
const configurations = [
  { name: 'no extension' },
  { name: 'bare extension' },
  ...vesmaraConfigurations(extensionDir, ''),
  ...(baselineDir ? vesmaraConfigurations(baselineDir, ' (baseline)') : []),
];

const runCli = (vesmara, args) => new Promise((resolve, reject) =>
  execFile(path.join(binDir, 'vesmara-cli'), args, { env: vesmara.env }, (error) => (error ? reject(error) : resolve())));

for (const configuration of configurations) {
  const profile = path.join(work.tmp, `profile-${configurations.indexOf(configuration)}`);
  configuration.profile = profile;
  if (configuration.vesmara) {
    const vesmara = temporaryVesmara(binDir, 'vesmara-bench-store-');
    vesmara.run('vesmara-extension', ['--register', '--browser', 'chromium', '--user-data-dir', profile]);
    vesmara.cli('presets', 'list');
    if (configuration.vesmara !== 'none') {
      vesmara.cli('global', 'set', '--user-agent', configuration.vesmara === 'global' ? SAFARI_IOS : 'Mozilla/5.0 (X11; Linux x86_64) Bench/1.0');
      if (configuration.vesmara !== 'global') vesmara.cli('sites', 'add', HOST, '--user-agent', SAFARI_IOS, '--viewport', 'mobile');
    }
    if (configuration.vesmara === 'many') vesmara.writeSiteList([...JSON.parse(vesmara.cli('sites', 'list', '--json')), ...ENTRIES]);
    configuration.store = vesmara;
  }
  configuration.context = await launch(profile, configuration.vesmara ? configuration.dir : configuration.name === 'bare extension' ? bareDir : null,
    configuration.store?.env ?? work.env);
  configuration.page = await configuration.context.newPage();
  if (configuration.vesmara && configuration.vesmara !== 'none') {
    await eventually(`${configuration.name}: the settings are in force`, async () => {
      await configuration.page.goto(address('/probe'));
      return (await configuration.page.evaluate(async () => (await fetch('/echo', { cache: 'no-store' })).text())) === SAFARI_IOS;
    }, 60000);
  } else if (configuration.vesmara) {
    await new Promise((resolve) => setTimeout(resolve, 2000)); // the extension's first sync
  }
}

// ------------------------------------------------------------------ page loads

// The CPU time (user and system, ms) of every process of one browser: those
// started with its profile folder (the browser, its renderers, the
// extension's and the network service's processes).
const TICK_MS = 1000 / 100;
function browserCpu(profile) {
  let ticks = 0;
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!cmdline.includes(profile)) continue;
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // gone meanwhile
    }
  }
  return ticks * TICK_MS;
}

async function load(configuration, round) {
  const { page: tab } = configuration;
  const before = browserCpu(configuration.profile);
  await tab.goto(address(`/page?r=${round}`), { waitUntil: 'load' });
  const timing = await tab.evaluate(() => {
    const [entry] = performance.getEntriesByType('navigation');
    return { load: entry.loadEventEnd, dom: entry.domContentLoadedEventEnd };
  });
  return { ...timing, cpu: browserCpu(configuration.profile) - before };
}

for (const configuration of configurations) {
  configuration.loads = [];
  for (let i = 0; i < 3; i++) await load(configuration, `warm${i}`);
}
for (let round = 0; round < LOADS; round++) {
  for (let k = 0; k < configurations.length; k++) {
    const configuration = configurations[(round + k) % configurations.length];
    configuration.loads.push(await load(configuration, `${round}`));
  }
}

const ratio = (value, base) => `${(value / base).toFixed(2)}x`;
const cell = (value, base, bare) => `${value.toFixed(1)} (${ratio(value, base)}, ${ratio(value, bare)} of bare)`;
console.log(`\nPer load, median of ${LOADS} (CPU: mean of all the browser's processes; ratio to no extension, and to the bare extension):`);
const rows = [['loadEventEnd ms', 'load'], ['domContentLoadedEventEnd ms', 'dom'], ['CPU ms (all processes)', 'cpu']];
const results = { loads: {}, workers: {}, changes: {} };
for (const configuration of configurations) {
  // CPU time comes in ticks of 10 ms: its mean, the others' median.
  const summary = (key, values) => key === 'cpu' ? values.reduce((a, b) => a + b, 0) / values.length : median(values);
  results.loads[configuration.name] = Object.fromEntries(rows.map(([, key]) => [key, summary(key, configuration.loads.map((l) => l[key]))]));
}
const base = results.loads['no extension'];
const bare = results.loads['bare extension'];
console.log(['', ...configurations.map((c) => c.name)].join(' | '));
for (const [label, key] of rows)
  console.log([label, ...configurations.map((c) => cell(results.loads[c.name][key], base[key], bare[key]))].join(' | '));

// ------------------------------------------------------------------ workers

// From `new Worker()` (or SharedWorker) to its first message, in the page;
// and the worker's own clock when its script starts (its time origin is the
// worker's start), which is what the prelude adds before the script runs.
// The page sends no-store, so every start fetches the script again.
// least: in the browser alone, the same workers each started from a blob:
// of one line that only loads the worker's script (its address in the
// blob address's fragment): the least any prelude costs, what a worker
// pays for loading two scripts one after the other.
async function workerStarts(configuration, least) {
  await configuration.page.goto(address('/probe'));
  return configuration.page.evaluate(async ({ count, least }) => {
    const dedicated = [], shared = [], dedicatedPrelude = [], sharedPrelude = [];
    const blob = least ? URL.createObjectURL(new Blob(['importScripts(decodeURIComponent(location.hash.slice(1)));'], { type: 'text/javascript' })) : null;
    const via = (path) => (blob ? `${blob}#${encodeURIComponent(new URL(path, location.href).href)}` : path);
    for (let i = 0; i < count; i++) {
      let start = performance.now();
      dedicatedPrelude.push(await new Promise((resolve) => { new Worker(via(`/start.js?i=${i}`)).onmessage = (e) => resolve(e.data); }));
      dedicated.push(performance.now() - start);
      start = performance.now();
      sharedPrelude.push(await new Promise((resolve) => {
        const worker = new SharedWorker(via(`/shared.js?i=${i}-${Math.random()}`), `bench-${i}-${Math.random()}`);
        worker.port.onmessage = (e) => resolve(e.data);
      }));
      shared.push(performance.now() - start);
    }
    return { dedicated, shared, dedicatedPrelude, sharedPrelude };
  }, { count: WORKERS, least });
}
console.log(`\nWorker start, median of ${WORKERS} (ms; over the browser alone in brackets), and the worker's own clock ` +
  'when its script starts (what runs before it: the prelude, the script\'s fetch):');
const LEAST = 'no extension, a one-line blob: prelude';
const workerRows = [configurations[0], { name: LEAST, page: configurations[0].page, least: true }, ...configurations.slice(1)];
for (const configuration of workerRows) {
  const starts = await workerStarts(configuration, configuration.least === true);
  results.workers[configuration.name] = Object.fromEntries(Object.entries(starts).map(([key, values]) => [key, median(values)]));
}
const alone = results.workers['no extension'];
const over = (value, base) => `${value.toFixed(2)} (+${(value - base).toFixed(2)})`;
for (const configuration of workerRows) {
  const times = results.workers[configuration.name];
  console.log(`${configuration.name}: dedicated ${over(times.dedicated, alone.dedicated)}, ` +
    `shared ${over(times.shared, alone.shared)}; script starts at dedicated ${over(times.dedicatedPrelude, alone.dedicatedPrelude)}, ` +
    `shared ${over(times.sharedPrelude, alone.sharedPrelude)}`);
}

// ------------------------------------------------------------------ changes

// From starting vesmara-cli to the first request of the page with the new
// user agent; the page asks all the while.
async function changeLatency(configuration) {
  const { page: tab, store } = configuration;
  await tab.goto(address('/probe'));
  const times = [];
  for (let i = 0; i < CHANGES; i++) {
    const userAgent = `Mozilla/5.0 (Linux; Android 14) Bench/${i}-${Date.now()}`;
    const seen = tab.evaluate(async (wanted) => {
      for (;;) {
        if ((await (await fetch('/echo', { cache: 'no-store' })).text()) === wanted) return Date.now();
      }
    }, userAgent);
    const started = Date.now();
    await runCli(store, ['sites', 'edit', HOST, '--user-agent', userAgent]);
    times.push(await seen - started);
    await new Promise((resolve) => setTimeout(resolve, 300));
  }
  return median(times);
}
// The extension applies a change once the settings have been still for a
// while (lib/settle.js), so that typing in the app reloads a tab once: the
// time after that wait is what the command line, the host and the rules
// take.
const { QUIET_MS } = await import(pathToFileURL(path.join(extensionDir, 'lib', 'settle.js')).href);
console.log(`\nA change from the command line to the first request with it, median of ${CHANGES} ` +
  `(after the extension's ${QUIET_MS} ms wait for the settings to be still in brackets):`);
for (const configuration of configurations.filter((c) => c.vesmara === 'one' || c.vesmara === 'many')) {
  results.changes[configuration.name] = await changeLatency(configuration);
  const total = results.changes[configuration.name];
  console.log(`${configuration.name}: ${total.toFixed(0)} ms (${(total - QUIET_MS).toFixed(0)} ms)`);
}

if (process.env.VESMARA_BENCH_OUT) writeFileSync(process.env.VESMARA_BENCH_OUT, JSON.stringify(results, null, 2));
for (const configuration of configurations) await configuration.context.close();
server.close();
