// Runs in every frame's own JavaScript world at document_start, before any
// script of the page. It makes navigator tell what the chosen user agent's
// browser would tell (userAgent, appVersion, platform, vendor, productSub,
// userAgentData), in the page, in its same-origin frames and in the
// dedicated workers it starts.
//
// The values come with the document itself: the extension's header rules
// add a Server-Timing entry named "vesmara" to every document they apply to
// (see lib/rules.js), which a page can read at once. Frames without a
// response of their own (about:blank, srcdoc, blob:) take their parent's or
// opener's. A document that has neither (one a service worker made up) gets
// its values a moment later from content/fallback.js.
(() => {
  'use strict';

  const CONFIG_METRIC = 'vesmara';
  const WORKERS_METRIC = 'vesmara-workers';
  const FALLBACK_EVENT = 'vesmara-config';

  // Our own references, taken before anything is changed.
  const getEntriesByType = Performance.prototype.getEntriesByType;
  const serverTimingGetter = Object.getOwnPropertyDescriptor(PerformanceResourceTiming.prototype, 'serverTiming')?.get;

  function entriesOf(win) {
    try {
      const navigation = getEntriesByType.call(win.performance, 'navigation')[0];
      if (!navigation || !serverTimingGetter) return null;
      let config = null;
      let workers = false;
      for (const timing of serverTimingGetter.call(navigation)) {
        if (timing.name === CONFIG_METRIC && !config) config = JSON.parse(decodeURIComponent(timing.description));
        else if (timing.name === WORKERS_METRIC) workers = true;
      }
      return config ? { config, workers } : null;
    } catch {
      return null; // another origin, or not ours
    }
  }

  // This document's values, or those of the nearest same-origin parent or
  // opener (same origin means same host, so the same setting applies).
  function findConfig() {
    let win = window;
    for (let depth = 0; depth < 32; depth++) {
      const found = entriesOf(win);
      if (found) return found;
      let next = null;
      try {
        next = win.parent !== win ? win.parent : win.opener;
      } catch {
        next = null;
      }
      if (!next || next === win) return null;
      win = next;
    }
    return null;
  }

  // Changes navigator in one global scope (a window or a worker). It uses
  // nothing from outside itself, because workers get it as source text.
  // base: for a worker started from our prelude, the address of the worker's
  // real script, which relative addresses inside the worker resolve against.
  function install(scope, config, workers, base) {
    const disguised = new WeakMap();
    const FunctionProto = scope.Function.prototype;
    const nativeToString = FunctionProto.toString;
    const toString = new Proxy(nativeToString, {
      apply(target, self, args) {
        const text = disguised.get(self);
        return text !== undefined ? text : Reflect.apply(target, self, args);
      },
    });
    disguised.set(toString, Reflect.apply(nativeToString, nativeToString, []));
    Object.defineProperty(FunctionProto, 'toString', { value: toString, writable: true, configurable: true });
    const native = (fn, name) => {
      disguised.set(fn, `function ${name}() { [native code] }`);
      return fn;
    };
    // Values are made in the scope's own realm, as the browser's would be.
    const make = (value) => scope.JSON.parse(JSON.stringify(value));

    // An accessor that keeps the browser's own receiver check.
    const redefine = (proto, name, value) => {
      const desc = proto && Object.getOwnPropertyDescriptor(proto, name);
      if (!desc || !desc.get) return;
      const original = desc.get;
      const get = Object.getOwnPropertyDescriptor({
        get [name]() {
          Reflect.apply(original, this, []);
          return value;
        },
      }, name).get;
      native(get, `get ${name}`);
      Object.defineProperty(proto, name, { ...desc, get });
    };
    const replaceMethod = (proto, name, make) => {
      const desc = proto && Object.getOwnPropertyDescriptor(proto, name);
      if (!desc || typeof desc.value !== 'function') return;
      const fn = make(desc.value);
      Object.defineProperty(fn, 'name', { value: name });
      Object.defineProperty(fn, 'length', { value: desc.value.length });
      Object.defineProperty(proto, name, { ...desc, value: native(fn, name) });
    };
    // A constructor that rewrites its arguments, otherwise the browser's own.
    const wrapConstructor = (name, rewrite) => {
      const desc = Object.getOwnPropertyDescriptor(scope, name);
      const Original = desc && desc.value;
      if (typeof Original !== 'function') return;
      const Wrapped = function (...args) {
        if (!new.target) return Reflect.apply(Original, this, args);
        return Reflect.construct(Original, rewrite(args, Original), new.target);
      };
      for (const key of Reflect.ownKeys(Original)) {
        if (key === 'prototype') continue;
        Object.defineProperty(Wrapped, key, Object.getOwnPropertyDescriptor(Original, key));
      }
      Object.setPrototypeOf(Wrapped, Object.getPrototypeOf(Original));
      Object.defineProperty(Wrapped, 'prototype', { value: Original.prototype, writable: false });
      Object.defineProperty(Original.prototype, 'constructor', { value: Wrapped, writable: true, configurable: true });
      Object.defineProperty(scope, name, { ...desc, value: native(Wrapped, name) });
    };

    const navigatorProto = (scope.Navigator || scope.WorkerNavigator).prototype;
    redefine(navigatorProto, 'userAgent', config.userAgent);
    redefine(navigatorProto, 'appVersion', config.appVersion);
    redefine(navigatorProto, 'platform', config.platform);
    redefine(navigatorProto, 'vendor', config.vendor);
    redefine(navigatorProto, 'productSub', config.productSub);

    const hints = config.clientHints;
    if (!hints) {
      // Browsers without client hints have no userAgentData at all.
      delete navigatorProto.userAgentData;
      delete scope.NavigatorUAData;
    } else {
      const low = () => make({ brands: hints.brands, mobile: hints.mobile, platform: hints.platform });
      const high = (list) => {
        const result = low();
        for (const hint of list) {
          if (hint === 'uaFullVersion') result.uaFullVersion = hints.uaFullVersion;
          else if (['architecture', 'bitness', 'formFactors', 'fullVersionList', 'model', 'platformVersion', 'wow64'].includes(hint))
            result[hint] = make(hints[hint]);
        }
        return result;
      };
      const checkedHints = (list) => {
        if (list === null || typeof list !== 'object' || typeof list[Symbol.iterator] !== 'function')
          throw new scope.TypeError("Failed to execute 'getHighEntropyValues' on 'NavigatorUAData': The provided value cannot be converted to a sequence.");
        return Array.from(list, String);
      };
      const brands = scope.Object.freeze(make(hints.brands));
      if (scope.NavigatorUAData) {
        const proto = scope.NavigatorUAData.prototype;
        redefine(proto, 'brands', brands);
        redefine(proto, 'mobile', hints.mobile);
        redefine(proto, 'platform', hints.platform);
        replaceMethod(proto, 'getHighEntropyValues', (original) => function (list) {
          Reflect.apply(original, this, [[]]);
          try {
            return scope.Promise.resolve(high(checkedHints(list)));
          } catch (error) {
            return scope.Promise.reject(error);
          }
        });
        replaceMethod(proto, 'toJSON', (original) => function () {
          Reflect.apply(original, this, []);
          return low();
        });
      } else if (scope.isSecureContext) {
        // A browser without client hints of its own presenting one that has
        // them (outside secure contexts no browser shows them).
        const data = make({});
        Object.defineProperties(data, {
          brands: { get: () => brands, enumerable: true },
          mobile: { get: () => hints.mobile, enumerable: true },
          platform: { get: () => hints.platform, enumerable: true },
          getHighEntropyValues: { value: native((list) => {
            try {
              return scope.Promise.resolve(high(checkedHints(list)));
            } catch (error) {
              return scope.Promise.reject(error);
            }
          }, 'getHighEntropyValues') },
          toJSON: { value: native(() => low(), 'toJSON') },
        });
        Object.defineProperty(navigatorProto, 'userAgentData', {
          get: native(Object.getOwnPropertyDescriptor({ get userAgentData() { return data; } }, 'userAgentData').get, 'get userAgentData'),
          enumerable: true,
          configurable: true,
        });
      }
    }

    // Our Server-Timing entries are ours: the page does not see them.
    if (scope.PerformanceResourceTiming) {
      const proto = scope.PerformanceResourceTiming.prototype;
      const desc = Object.getOwnPropertyDescriptor(proto, 'serverTiming');
      const ours = (timing) => timing.name === 'vesmara' || timing.name === 'vesmara-workers';
      if (desc && desc.get) {
        const original = desc.get;
        const get = Object.getOwnPropertyDescriptor({
          get serverTiming() {
            const list = Reflect.apply(original, this, []);
            return list.some(ours) ? scope.Object.freeze(list.filter((t) => !ours(t))) : list;
          },
        }, 'serverTiming').get;
        Object.defineProperty(proto, 'serverTiming', { ...desc, get: native(get, 'get serverTiming') });
      }
      replaceMethod(proto, 'toJSON', (original) => function () {
        const json = Reflect.apply(original, this, []);
        if (Array.isArray(json.serverTiming)) json.serverTiming = json.serverTiming.filter((t) => !ours(t));
        return json;
      });
    }

    // Inside a worker started from our prelude: addresses resolve against
    // the real script's, as they would have without the prelude.
    if (base) {
      const resolve = (url) => {
        try {
          return new scope.URL(String(url), base).href;
        } catch {
          return url;
        }
      };
      const real = new scope.URL(base);
      if (scope.WorkerLocation) {
        const proto = scope.WorkerLocation.prototype;
        for (const name of ['href', 'origin', 'protocol', 'host', 'hostname', 'port', 'pathname', 'search', 'hash'])
          redefine(proto, name, real[name]);
        replaceMethod(proto, 'toString', () => function () { return real.href; });
      }
      const globalProto = scope.WorkerGlobalScope && scope.WorkerGlobalScope.prototype;
      replaceMethod(globalProto, 'importScripts', (original) => function (...urls) {
        return Reflect.apply(original, this, urls.map(resolve));
      });
      replaceMethod(globalProto, 'fetch', (original) => function (input, ...rest) {
        const isRequest = scope.Request && input instanceof scope.Request;
        return Reflect.apply(original, this, [isRequest ? input : resolve(input), ...rest]);
      });
      if (scope.XMLHttpRequest)
        replaceMethod(scope.XMLHttpRequest.prototype, 'open', (original) => function (method, url, ...rest) {
          return Reflect.apply(original, this, [method, resolve(url), ...rest]);
        });
      const firstResolved = (args) => (args.length && !(scope.Request && args[0] instanceof scope.Request)
        ? [resolve(args[0]), ...args.slice(1)] : args);
      for (const name of ['Request', 'EventSource', 'WebSocket']) wrapConstructor(name, firstResolved);
    }

    // Dedicated workers start from a prelude that runs install() in them
    // first. Only where the document's policy allows blob: workers (no
    // Content-Security-Policy header, no policy in a meta element), so that
    // no page's workers ever fail because of us.
    if (workers && typeof scope.Worker === 'function') {
      const self = install;
      const blobs = new Map();
      if (scope.URL && scope.Blob) {
        replaceMethod(scope.URL, 'createObjectURL', (original) => function (object) {
          const url = Reflect.apply(original, this, [object]);
          if (object instanceof scope.Blob) blobs.set(url, object);
          return url;
        });
        replaceMethod(scope.URL, 'revokeObjectURL', (original) => function (url) {
          blobs.delete(String(url));
          return Reflect.apply(original, this, [url]);
        });
      }
      const createObjectURL = scope.URL.createObjectURL;
      const policyInMeta = () => !!(scope.document &&
        scope.document.querySelector('meta[http-equiv="content-security-policy" i]'));
      wrapConstructor('Worker', (args) => {
        if (!args.length || policyInMeta()) return args;
        let target;
        try {
          target = new scope.URL(String(args[0]), scope.location.href);
        } catch {
          return args; // the browser reports a bad address itself
        }
        const sameOrigin = target.protocol === 'blob:' || target.origin === scope.location.origin;
        if (!sameOrigin || !/^(https?|blob):$/.test(target.protocol)) return args;
        const module = args[1] && args[1].type === 'module';
        const prelude = `(${self.toString()})(self, ${JSON.stringify(config)}, true, ${JSON.stringify(target.href)});\n`;
        // A page's own blob may be revoked right after this call: keep its
        // contents, not its address.
        const blob = blobs.get(target.href);
        let parts;
        if (module) {
          const code = blob ? Reflect.apply(createObjectURL, scope.URL, [blob]) : target.href;
          parts = [prelude, `await import(${JSON.stringify(code)});\n`];
        } else {
          parts = blob ? [prelude, blob] : [prelude, `importScripts(${JSON.stringify(target.href)});\n`];
        }
        try {
          const url = Reflect.apply(createObjectURL, scope.URL, [new scope.Blob(parts, { type: 'text/javascript' })]);
          return [url, ...args.slice(1)];
        } catch {
          return args;
        }
      });
    }
  }

  let installed = false;
  const apply = (found) => {
    if (installed || !found || !found.config || typeof found.config.userAgent !== 'string') return;
    installed = true;
    install(window, found.config, found.workers);
  };

  const found = findConfig();
  if (found) {
    apply(found);
  } else {
    // Values that come later (content/fallback.js); the first one counts.
    const listener = (event) => {
      document.removeEventListener(FALLBACK_EVENT, listener, true);
      try {
        apply(JSON.parse(event.detail));
      } catch {
        // not ours
      }
    };
    document.addEventListener(FALLBACK_EVENT, listener, true);
  }
})();
