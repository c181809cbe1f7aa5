// What a browser that sends a given user agent shows of itself: the
// navigator values of its pages and workers, and its client hints. Browsers
// of the Chromium family send client hints and have navigator.userAgentData;
// Safari, Firefox and every browser on iOS have neither, so for them the hints
// are removed instead of invented.

import { fullVersion, versionFamily } from './versions.js';

// The client-hint request headers a Chromium browser may send about itself.
export const CLIENT_HINT_HEADERS = [
  'sec-ch-ua',
  'sec-ch-ua-mobile',
  'sec-ch-ua-platform',
  'sec-ch-ua-platform-version',
  'sec-ch-ua-arch',
  'sec-ch-ua-bitness',
  'sec-ch-ua-model',
  'sec-ch-ua-full-version',
  'sec-ch-ua-full-version-list',
  'sec-ch-ua-wow64',
  'sec-ch-ua-form-factors',
];

// Chromium's "grease" brand, which keeps sites from parsing the brand list
// naively; it and the order of the brands follow the major version.
function greasedBrands(major, brand) {
  const seed = Number(major) || 0;
  const chars = [' ', '(', ':', '-', '.', '/', ')', ';', '=', '?', '_'];
  const grease = {
    brand: `Not${chars[seed % chars.length]}A${chars[(seed + 1) % chars.length]}Brand`,
    version: ['8', '99', '24'][seed % 3],
  };
  const chromium = { brand: 'Chromium', version: String(major) };
  if (!brand) return seed % 2 === 0 ? [grease, chromium] : [chromium, grease];
  const orders = [[0, 1, 2], [0, 2, 1], [1, 0, 2], [1, 2, 0], [2, 0, 1], [2, 1, 0]];
  const order = orders[seed % orders.length];
  const list = [];
  list[order[0]] = grease;
  list[order[1]] = chromium;
  list[order[2]] = brand;
  return list;
}

function osOf(ua) {
  if (/\bCrOS\b/.test(ua)) return 'Chrome OS';
  if (/\bAndroid\b/.test(ua)) return 'Android';
  if (/\bWindows\b/.test(ua)) return 'Windows';
  if (/\bMac OS X\b|\bMacintosh\b/.test(ua)) return 'macOS';
  if (/\bLinux\b|\bX11\b/.test(ua)) return 'Linux';
  return '';
}

function navigatorPlatform(ua, os) {
  switch (os) {
    case 'Windows': return 'Win32';
    case 'macOS': return 'MacIntel';
    case 'Android': return /\bx86_64\b/.test(ua) ? 'Linux x86_64' : 'Linux armv8l';
    case 'Linux': return /\baarch64\b/.test(ua) ? 'Linux aarch64' : /\bi686\b/.test(ua) ? 'Linux i686' : 'Linux x86_64';
    case 'Chrome OS': return 'Linux x86_64';
    default: return '';
  }
}

function platformVersion(ua, os) {
  let match;
  switch (os) {
    case 'Windows':
      match = /Windows NT (\d+)\.(\d+)/.exec(ua);
      return match ? `${match[1]}.${match[2]}.0` : '';
    case 'macOS':
      match = /Mac OS X (\d+)[._](\d+)(?:[._](\d+))?/.exec(ua);
      return match ? `${match[1]}.${match[2]}.${match[3] ?? '0'}` : '';
    case 'Android':
      match = /Android (\d+)(?:\.(\d+))?(?:\.(\d+))?/.exec(ua);
      return match ? `${match[1]}.${match[2] ?? '0'}.${match[3] ?? '0'}` : '';
    case 'Chrome OS':
      match = /CrOS \S+ (\d+(?:\.\d+)*)/.exec(ua);
      return match ? match[1] : '';
    default:
      return '';
  }
}

// The Chromium brand a user agent stands for, with its version, or null.
function chromiumBrand(ua) {
  let match;
  if ((match = /\bEdg(?:A)?\/(\d+)((?:\.\d+)*)/.exec(ua))) return { brand: 'Microsoft Edge', major: match[1], full: match[1] + match[2] };
  if ((match = /\bOPR\/(\d+)((?:\.\d+)*)/.exec(ua))) return { brand: 'Opera', major: match[1], full: match[1] + match[2] };
  if ((match = /\bSamsungBrowser\/(\d+)((?:\.\d+)*)/.exec(ua))) return { brand: 'Samsung Internet', major: match[1], full: match[1] + match[2] };
  if (/\bChromium\/\d/.test(ua)) return { brand: null };
  if (/\bChrome\/\d/.test(ua)) return { brand: 'Google Chrome' };
  return null;
}

// known: the full versions the extension knows (lib/versions.js).
function clientHints(ua, known) {
  // Every browser on iOS is WebKit underneath, whatever it calls itself.
  if (/\b(iPhone|iPad|iPod)\b/.test(ua)) return null;
  const engine = /\b(?:Chrome|Chromium|HeadlessChrome)\/(\d+)((?:\.\d+)*)/.exec(ua);
  if (!engine) return null;
  const product = chromiumBrand(ua) ?? { brand: null };
  const major = engine[1];
  // A full version of the engine, and of the brand: the build the user
  // agent names, or a real one of the same major version.
  const full = fullVersion('chrome', major, major + engine[2], known, ua);
  const brandMajor = product.major ?? major;
  const family = versionFamily(product.brand);
  let brandFull;
  if (!product.brand || family === 'chrome') brandFull = full;
  else if (family) brandFull = fullVersion(family, brandMajor, product.full, known, ua);
  else brandFull = product.full && product.full.includes('.') ? `${product.full}.0.0.0`.split('.').slice(0, 4).join('.') : `${brandMajor}.0.0.0`;
  const brands = greasedBrands(major, product.brand ? { brand: product.brand, version: brandMajor } : null);
  const fullVersionList = brands.map(({ brand, version }) => ({
    brand,
    version: brand === 'Chromium' ? full : brand === product.brand ? brandFull : `${version}.0.0.0`,
  }));
  const os = osOf(ua);
  const mobile = /\bMobile\b/.test(ua);
  let model = '';
  if (os === 'Android') {
    const match = /Android [^;)]*;\s*([^;)]+?)\s*(?:Build\/[^;)]*)?\)/.exec(ua);
    if (match && match[1] !== 'wv') model = match[1];
  }
  return {
    brands,
    fullVersionList,
    mobile,
    platform: os || 'Unknown',
    platformVersion: platformVersion(ua, os),
    architecture: os === 'Android' || os === '' ? '' : /\b(arm|aarch64)\b/i.test(ua) ? 'arm' : 'x86',
    bitness: os === 'Android' || os === '' ? '' : /\b(WOW64|Win64|x64|x86_64|aarch64)\b/.test(ua) || os === 'macOS' ? '64' : '32',
    model,
    uaFullVersion: brandFull,
    wow64: /\bWOW64\b/.test(ua),
    formFactors: [mobile ? 'Mobile' : os === 'Android' ? 'Tablet' : 'Desktop'],
  };
}

// The navigator values that go with a user agent; known: the full versions
// the extension knows (lib/versions.js), for the client hints.
export function navigatorProfile(userAgent, known = null) {
  const ua = String(userAgent);
  const os = osOf(ua);
  const ios = /\b(iPhone|iPad|iPod)\b/.exec(ua);
  const gecko = !ios && /\bGecko\/\d/.test(ua) && /\bFirefox\/\d/.test(ua);
  const webkitOnly = !gecko && /\bAppleWebKit\//.test(ua) && !/\b(Chrome|Chromium)\//.test(ua);

  let platform = navigatorPlatform(ua, os);
  if (ios) platform = ios[1];

  let vendor = '';
  if (ios || webkitOnly) vendor = 'Apple Computer, Inc.';
  else if (/\b(Chrome|Chromium)\//.test(ua)) vendor = 'Google Inc.';

  let appVersion = ua.startsWith('Mozilla/') ? ua.slice('Mozilla/'.length) : ua;
  if (gecko) {
    const system = { Windows: 'Windows', macOS: 'Macintosh', Linux: 'X11', 'Chrome OS': 'X11' }[os];
    const android = /Android [\d.]+/.exec(ua);
    appVersion = `5.0 (${android ? android[0] : system ?? 'X11'})`;
  }

  return {
    userAgent: ua,
    appVersion,
    platform,
    vendor,
    productSub: gecko ? '20100101' : '20030107',
    clientHints: clientHints(ua, known),
  };
}

// The device a user agent stands for, as the page script shows it:
// handheld (phones and tablets have touch, also when they ask for desktop
// pages), and the portrait screen (CSS pixels) a page laid out for a phone
// or a tablet gets (never narrower than the page, see content/page.js).
export function deviceProfile(userAgent) {
  const ua = String(userAgent);
  const apple = /\b(iPhone|iPod|iPad)\b/.test(ua);
  return {
    handheld: apple || /\bAndroid\b/.test(ua),
    touchPoints: 5,
    screens: {
      Mobile: apple ? { width: 390, height: 844 } : { width: 412, height: 915 },
      Tablet: apple ? { width: 820, height: 1180 } : { width: 800, height: 1280 },
    },
  };
}

// What a page sees of the device for a user agent and a viewport class
// (Desktop, Tablet, Mobile or '' for none), or null for a desktop.
export function deviceSurface(userAgent, viewport) {
  const device = deviceProfile(userAgent);
  const screen = device.screens[viewport] ?? null;
  if (!device.handheld && !screen) return null;
  return { touch: true, touchPoints: device.touchPoints, screen };
}

function quoted(text) {
  return `"${String(text).replace(/[\\"]/g, (c) => `\\${c}`)}"`;
}

function brandList(list) {
  return list.map(({ brand, version }) => `${quoted(brand)};v=${quoted(version)}`).join(', ');
}

// The client hints a Chromium browser sends to every site; the others only
// go to sites that ask for them (Accept-CH).
export const LOW_ENTROPY_HINTS = ['sec-ch-ua', 'sec-ch-ua-mobile', 'sec-ch-ua-platform'];

// The request headers that make a request look as if that browser sent it:
// the User-Agent, and the client hints a site gets unasked set to match. The
// other hints are removed rather than invented for every site: a browser may
// withhold them, and the page can still ask navigator.userAgentData.
export function requestHeaderChanges(profile) {
  const changes = [{ header: 'user-agent', operation: 'set', value: profile.userAgent }];
  const ch = profile.clientHints;
  const values = ch ? {
    'sec-ch-ua': brandList(ch.brands),
    'sec-ch-ua-mobile': ch.mobile ? '?1' : '?0',
    'sec-ch-ua-platform': quoted(ch.platform),
  } : {};
  for (const header of CLIENT_HINT_HEADERS) {
    if (header in values) changes.push({ header, operation: 'set', value: values[header] });
    else changes.push({ header, operation: 'remove' });
  }
  return changes;
}

// The values of the hints a browser sends only to sites that asked
// (Accept-CH), by header, as a Chromium browser writes them; null for a
// browser without client hints.
export function askedHintValues(profile) {
  const ch = profile.clientHints;
  if (!ch) return null;
  return {
    'sec-ch-ua-platform-version': quoted(ch.platformVersion),
    'sec-ch-ua-arch': quoted(ch.architecture),
    'sec-ch-ua-bitness': quoted(ch.bitness),
    'sec-ch-ua-model': quoted(ch.model),
    'sec-ch-ua-full-version': quoted(ch.uaFullVersion),
    'sec-ch-ua-full-version-list': brandList(ch.fullVersionList),
    'sec-ch-ua-wow64': ch.wow64 ? '?1' : '?0',
    'sec-ch-ua-form-factors': ch.formFactors.map(quoted).join(', '),
  };
}
