// The installed package as a new user meets it: Chromium loads the
// extension from the package's folder, finds the host through the
// system-wide manifest (no --register), and a per-site setting made with
// the installed vesmara-cli reaches the pages of that site only.
//
// Everything stays on this machine: a fresh profile and settings in a
// temporary folder, pages from a loopback server, every other host name
// unresolvable for the browser.
//
// Environment: VESMARA_CLI (the installed vesmara-cli), VESMARA_EXTENSION_DIR
// (the installed Chromium variant), optionally CHROMIUM. Exits 77 (skipped)
// only when there is no Chromium to run.

import { chromium } from 'playwright-core';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { skipWithout } from '../browser/e2e-common.mjs';

const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
const cliPath = process.env.VESMARA_CLI;
const extensionDir = process.env.VESMARA_EXTENSION_DIR;
skipWithout(chromiumPath, 'Chromium');
assert.ok(cliPath && extensionDir, 'VESMARA_CLI and VESMARA_EXTENSION_DIR must be set');

const SITE_AGENT = 'Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Mobile/15E148 Safari/604.1';
const tmp = mkdtempSync(path.join(os.tmpdir(), 'vesmara-installed-'));
const profile = path.join(tmp, 'profile');
const env = { ...process.env, XDG_CONFIG_HOME: path.join(tmp, 'config'), HOME: path.join(tmp, 'home') };
mkdirSync(env.HOME, { recursive: true });
const cli = (...args) => execFileSync(cliPath, args, { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });

const server = http.createServer((req, res) => {
  res.writeHead(200, { 'content-type': 'text/plain', 'cache-control': 'no-store' });
  res.end(req.headers['user-agent'] ?? '');
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const port = server.address().port;

cli('sites', 'add', 'vesmara.test', '--user-agent', SITE_AGENT, '--viewport', 'mobile');

const context = await chromium.launchPersistentContext(profile, {
  executablePath: chromiumPath,
  headless: true,
  env,
  args: [
    '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', `--disable-extensions-except=${extensionDir}`, `--load-extension=${extensionDir}`,
    '--host-resolver-rules=MAP vesmara.test 127.0.0.1, MAP other.test 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
  ],
});
let failed = false;
try {
  const page = await context.newPage();
  const seenAt = async (host) => {
    await page.goto(`http://${host}:${port}/`);
    return page.evaluate(() => document.body.textContent);
  };
  const until = Date.now() + 30000;
  let seen;
  while ((seen = await seenAt('vesmara.test')) !== SITE_AGENT) {
    if (Date.now() > until) throw new Error(`the site setting never reached the page; it saw ${seen}`);
    await new Promise((r) => setTimeout(r, 200));
  }
  console.log(`vesmara.test: ${seen}`);
  const other = await seenAt('other.test');
  assert.notEqual(other, SITE_AGENT, 'a site without a setting keeps the browser\'s own user agent');
  assert.match(other, /Chrome\/\d+/);
  console.log(`other.test: ${other}`);
  for (const dir of [path.join(profile, 'NativeMessagingHosts'), path.join(env.XDG_CONFIG_HOME, 'chromium', 'NativeMessagingHosts')]) {
    const manifest = path.join(dir, 'org.vesmara.vesmara.json');
    assert.ok(!existsSync(manifest), `nothing was registered per user (${manifest})`);
  }
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  await context.close().catch(() => {});
  server.close();
  rmSync(tmp, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
