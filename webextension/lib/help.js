// Help texts the popup shows: what the extension cannot hide from a site,
// each one plain sentence.
export const DISGUISE_LIMITS = [
  'Sites can still tell the browser engine: a Safari or Firefox user agent on Chromium (or a Chromium one on Firefox) fails their feature checks.',
  'Service workers keep the browser’s own navigator values and see its own user agent in the requests they answer; only their requests carry the chosen user agent.',
  'A site’s service worker that asks the browser for navigation preloads can see that Vesmara is there.',
  'Frames sandboxed without allow-same-origin and data: frames get the chosen values a moment after they start: their first scripts see the browser’s own.',
  'A site’s service worker belongs to no tab: in a tab with a setting of its own, what the service worker fetches carries the site’s setting.',
];
