// Help texts the popup shows: what the extension cannot hide from a site,
// each one plain sentence.
export const DISGUISE_LIMITS = [
  'Sites can still tell the browser engine: a Safari or Firefox user agent on Chromium (or a Chromium one on Firefox) fails their feature checks.',
  'Service workers keep the browser’s own navigator values; only their requests carry the chosen user agent.',
];
