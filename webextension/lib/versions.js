// Full browser versions (major.minor.build.patch) for the client hints a
// Chromium browser gives on request: a real Chrome answers with its build
// number, never "144.0.0.0" as its reduced user agent says.
//
// Where they come from, first that knows the major version wins:
//   1. the user agent itself, when it carries a full version;
//   2. the presets Vesmara publishes for the extension: the whole version
//      its version sources reported for an updated preset ("fullVersion",
//      beside a reduced user agent such as Chrome/150.0.0.0), first that of
//      the preset whose user agent is the one in use, then builds for the
//      same platform (desktop, Android, iOS), then for any but iOS; and user
//      agents that carry a build number (Chrome/, CriOS/, Edg/, EdgA/,
//      EdgiOS/);
//   3. the browser the extension runs in, for its own major version;
//   4. the stable builds this extension was made with (below);
//   5. otherwise an estimate from the nearest known build of the same
//      browser, about as far from it as browsers' builds grow per version.

// Stable desktop builds of Chrome, by major version.
export const SHIPPED_VERSIONS = {
  chrome: {
    120: '120.0.6099.109', 121: '121.0.6167.85', 122: '122.0.6261.69', 123: '123.0.6312.58',
    124: '124.0.6367.60', 125: '125.0.6422.60', 126: '126.0.6478.55', 127: '127.0.6533.72',
    128: '128.0.6613.84', 129: '129.0.6668.58', 130: '130.0.6723.58', 131: '131.0.6778.85',
    132: '132.0.6834.83', 133: '133.0.6943.53', 134: '134.0.6998.88', 135: '135.0.7049.84',
    136: '136.0.7103.59', 137: '137.0.7151.55', 138: '138.0.7204.49', 139: '139.0.7258.66',
    140: '140.0.7339.80', 141: '141.0.7390.54', 142: '142.0.7444.59', 143: '143.0.7499.40',
  },
  edge: {},
};

// How many builds a browser's version grows by, per major version (for the
// estimate only).
const BUILDS_PER_MAJOR = { chrome: 60, edge: 55 };

const FULL = /^(\d+)\.(\d+)\.(\d+)\.(\d+)$/;

function isReal(version) {
  const match = FULL.exec(version);
  return !!match && Number(match[3]) > 0;
}

function newer(a, b) {
  const pa = a.split('.').map(Number);
  const pb = b.split('.').map(Number);
  for (let i = 0; i < 4; i++) if (pa[i] !== pb[i]) return pa[i] > pb[i];
  return false;
}

// The browser a brand name stands for in the tables, or null.
export function versionFamily(brand) {
  if (brand === 'Google Chrome' || brand === 'Chromium') return 'chrome';
  if (brand === 'Microsoft Edge') return 'edge';
  return null;
}

// What a user agent says of the device: 'ios', 'android' or 'desktop'.
// Builds of one major version differ between them (Chrome for iOS and for
// Android are released apart from the desktop one).
export function platformClass(userAgent) {
  const text = String(userAgent ?? '');
  if (/\b(?:iPhone|iPad|iPod)\b/.test(text)) return 'ios';
  if (/\bAndroid\b/.test(text)) return 'android';
  return 'desktop';
}

// What the extension knows of full versions, from:
//   userAgents: the user agents of the published presets;
//   fullVersions: [{userAgent, fullVersion}] of the presets published with
//     one: the version counts for the browser the user agent names (Edge's
//     tokens first), when its major is the one the user agent gives;
//   ownBrands: the browser's own full version list ([{brand, version}]),
//     a desktop browser's.
// Returns {chrome: {major: full}, edge: {...}, platforms: {desktop|android|
// ios: {chrome: {...}, edge: {...}}}, presets: {userAgent: {family,
// version}}}: the newest build of each major version of each platform;
// across platforms (chrome, edge) the newest of those not for iOS, an iOS
// build only where no other is known (a browser on iOS gives no client
// hints, and its builds are not the desktop's); and for each preset
// published with a full version, that version under its user agent.
export function knownVersions({ userAgents = [], fullVersions = [], ownBrands = [] } = {}) {
  const known = { chrome: {}, edge: {}, platforms: {}, presets: {} };
  const keep = (table, family, version) => {
    table[family] ??= {};
    const major = version.split('.')[0];
    const kept = table[family][major];
    if (!kept || newer(version, kept)) table[family][major] = version;
  };
  const note = (family, version, platform) => {
    if (!family || !isReal(version)) return;
    known.platforms[platform] ??= {};
    keep(known.platforms[platform], family, version);
  };
  for (const userAgent of userAgents) {
    const text = String(userAgent);
    const platform = platformClass(text);
    for (const match of text.matchAll(/\b(?:Chrome|CriOS)\/(\d+\.\d+\.\d+\.\d+)/g)) note('chrome', match[1], platform);
    for (const match of text.matchAll(/\b(?:Edg|EdgA|EdgiOS)\/(\d+\.\d+\.\d+\.\d+)/g)) note('edge', match[1], platform);
  }
  for (const { userAgent, fullVersion: version } of Array.isArray(fullVersions) ? fullVersions : []) {
    const text = String(userAgent ?? '');
    const full = String(version ?? '');
    const edge = /\b(?:Edg|EdgA|EdgiOS)\/(\d+)[.\s]/.exec(text);
    const chrome = /\b(?:Chrome|CriOS)\/(\d+)[.\s]/.exec(text);
    const [family, match] = edge ? ['edge', edge] : chrome ? ['chrome', chrome] : [null, null];
    if (!family || full.split('.')[0] !== match[1] || !isReal(full)) continue;
    note(family, full, platformClass(text));
    const kept = known.presets[text];
    if (!kept || newer(full, kept.version)) known.presets[text] = { family, version: full };
  }
  for (const { brand, version } of Array.isArray(ownBrands) ? ownBrands : []) note(versionFamily(brand), String(version), 'desktop');
  for (const platform of ['desktop', 'android', 'ios']) {
    for (const family of ['chrome', 'edge']) {
      for (const version of Object.values(known.platforms[platform]?.[family] ?? {})) {
        const major = version.split('.')[0];
        if (platform === 'ios' && known[family][major]) continue;
        keep(known, family, version);
      }
    }
  }
  return known;
}

// The full version of a browser family at a major version (see the top of
// this file); `fromUserAgent` is the version the user agent gives, if any;
// `userAgent` the user agent in use: the version published with the preset
// of exactly that user agent comes first, then a build for its platform.
export function fullVersion(family, major, fromUserAgent, known = null, userAgent = null) {
  if (fromUserAgent && isReal(fromUserAgent)) return fromUserAgent;
  const key = String(major);
  if (userAgent !== null) {
    const preset = known?.presets?.[String(userAgent)];
    if (preset && preset.family === family && preset.version.split('.')[0] === key) return preset.version;
    const forPlatform = known?.platforms?.[platformClass(userAgent)]?.[family]?.[key];
    if (forPlatform) return forPlatform;
  }
  const found = known?.[family]?.[key] ?? SHIPPED_VERSIONS[family]?.[key];
  if (found) return found;
  // The nearest known build, moved by the versions between.
  const all = { ...SHIPPED_VERSIONS[family], ...known?.[family] };
  const majors = Object.keys(all).map(Number).filter((m) => m > 0);
  if (!majors.length || !BUILDS_PER_MAJOR[family]) return `${key}.0.0.0`;
  const nearest = majors.reduce((best, m) => (Math.abs(m - major) < Math.abs(best - major) ? m : best));
  const [, , build, patch] = all[nearest].split('.').map(Number);
  const estimated = Math.max(1, build + (Number(major) - nearest) * BUILDS_PER_MAJOR[family]);
  return `${key}.0.${estimated}.${patch}`;
}
