// Reports what a worker sees of the browser: as a dedicated worker (to its
// page), a shared worker (to each port that connects) and a service worker
// (to a port sent with a message).
const seen = () => ({
  userAgent: navigator.userAgent,
  platform: navigator.platform,
  appVersion: navigator.appVersion,
  hasUserAgentData: 'userAgentData' in navigator,
  brands: navigator.userAgentData ? navigator.userAgentData.brands.map((b) => `${b.brand} ${b.version}`) : null,
  toStringNative: (() => {
    const get = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(navigator), 'userAgent').get;
    return Function.prototype.toString.call(get);
  })(),
});
if (typeof ServiceWorkerGlobalScope !== 'undefined' && self instanceof ServiceWorkerGlobalScope) {
  self.addEventListener('install', () => self.skipWaiting());
  self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
  // With what it asks of the network: the user agent its requests carry
  // (the test server answers /lie-detector/headers with them).
  self.addEventListener('message', (event) => event.waitUntil((async () => {
    let requestUserAgent = null;
    try {
      requestUserAgent = (await (await fetch('headers')).json())['user-agent'];
    } catch {
      // a server without it
    }
    event.ports[0].postMessage({ ...seen(), requestUserAgent });
  })()));
} else if (typeof SharedWorkerGlobalScope !== 'undefined' && self instanceof SharedWorkerGlobalScope) {
  self.addEventListener('connect', (event) => event.ports[0].postMessage(seen()));
} else {
  postMessage(seen());
}
