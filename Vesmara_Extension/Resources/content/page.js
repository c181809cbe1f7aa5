// Runs in every frame's own JavaScript world at document_start, before any
// script of the page. It makes navigator tell what the chosen user agent's
// browser would tell (userAgent, appVersion, platform, vendor, productSub,
// userAgentData), and for a phone or tablet what such a device shows
// (touch points and touch events, a portrait screen), in the page, in its
// same-origin frames and in the dedicated and shared workers it starts.
//
// The values come with the document itself: the extension's header rules
// add a Server-Timing entry named "vesmara" to every document they apply to
// (see lib/rules.js), which a page can read at once. Frames without a
// response of their own (about:blank, srcdoc, blob:) take their parent's or
// opener's. A document that has neither (one a service worker made up) gets
// its values a moment later from content/fallback.js.
//
// What the page can inspect of the functions put in place here looks as the
// browser's own would, from every realm of the page: each realm's
// Function.prototype.toString answers "[native code]" for them (it knows
// them by the directive that opens each of their bodies, the same text in
// every frame and worker, so one frame's toString knows another's
// functions), none of them is a Proxy or has a prototype the browser's
// functions lack, and an error that passes through one of them carries no
// frame of this script in its stack. Where the page's own function runs
// beneath one of ours (a worker address's toString, say), our frames name
// no extension: the script calls itself "<anonymous>" (its last line).
(() => {
  'use strict';

  const CONFIG_METRIC = 'vesmara';
  const WORKERS_METRIC = 'vesmara-workers';
  const SCREEN_METRIC = 'vesmara-screen';
  const FALLBACK_EVENT = 'vesmara-config';

  // Our own references, taken before anything is changed.
  const getEntriesByType = Performance.prototype.getEntriesByType;
  const serverTimingGetter = Object.getOwnPropertyDescriptor(PerformanceResourceTiming.prototype, 'serverTiming')?.get;
  const parse = JSON.parse;

  function entriesOf(win) {
    try {
      const navigation = Reflect.apply(getEntriesByType, win.performance, ['navigation'])[0];
      if (!navigation || !serverTimingGetter) return null;
      let config = null;
      let workers = false;
      let screen = '';
      for (const timing of Reflect.apply(serverTimingGetter, navigation, [])) {
        if (timing.name === CONFIG_METRIC && !config) config = parse(decodeURIComponent(timing.description));
        else if (timing.name === WORKERS_METRIC) workers = true;
        else if (timing.name === SCREEN_METRIC) screen = timing.description;
      }
      return config ? { config, workers, screen } : null;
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

  // Changes one global scope (a window or a worker). It uses nothing from
  // outside itself, because workers get it as source text.
  // base: for a worker started from our prelude, the address of the worker's
  // real script, which relative addresses inside the worker resolve against.
  // preludeLines: there, how many lines of the worker's script are ours.
  function install(scope, config, workers, base, preludeLines) {
    // Every function a page may meet opens with this directive (see
    // isOurs): the same text in every realm.
    const MARK = "'[native code]';";
    const { apply, construct, defineProperty, getOwnPropertyDescriptor, getPrototypeOf, ownKeys, setPrototypeOf } = Reflect;
    const ErrorCtor = scope.Error;
    const FunctionProto = scope.Function.prototype;
    const nativeToString = FunctionProto.toString;
    const hasOwn = scope.Object.prototype.hasOwnProperty;
    const stringIndexOf = scope.String.prototype.indexOf;
    const stringStartsWith = scope.String.prototype.startsWith;
    const arrayFilter = scope.Array.prototype.filter;
    const arrayJoin = scope.Array.prototype.join;
    const arrayMap = scope.Array.prototype.map;
    const errorToString = ErrorCtor.prototype.toString;
    const regexpTest = scope.RegExp.prototype.test;
    const promiseThen = scope.Promise.prototype.then;
    const promiseResolve = scope.Promise.resolve;
    const promiseReject = scope.Promise.reject;
    const PromiseCtor = scope.Promise;
    const captureStackTrace = ErrorCtor.captureStackTrace;
    const disguised = new scope.WeakMap();
    const getDisguised = scope.WeakMap.prototype.get;
    const setDisguised = scope.WeakMap.prototype.set;

    // Where our frames come from: this script, by its name and (where the
    // engine tells) its hash, and in a worker from our prelude, only the
    // prelude's lines of it.
    const scriptOf = (site) => `${site.getScriptNameOrSourceURL()}\n${typeof site.getScriptHash === 'function' ? site.getScriptHash() : ''}`;
    // Runs body() while the engine formats stacks with prepare (on each of
    // ctors), and leaves Error exactly as it was: the page's own
    // prepareStackTrace, or none at all.
    const PREPARE = 'prepareStackTrace';
    const withPrepare = (ctors, prepare, body) => {
      const kept = apply(arrayMap, ctors, [(ctor) => getOwnPropertyDescriptor(ctor, PREPARE)]);
      try {
        for (const ctor of ctors) defineProperty(ctor, PREPARE, { value: prepare, writable: true, enumerable: true, configurable: true });
        return body();
      } finally {
        for (let index = 0; index < ctors.length; index++) {
          if (kept[index]) defineProperty(ctors[index], PREPARE, kept[index]);
          else delete ctors[index][PREPARE];
        }
      }
    };
    const ourScript = (() => {
      try {
        if (!captureStackTrace) return null; // no structured stacks here
        const sites = withPrepare([ErrorCtor], (error, list) => list, () => new ErrorCtor().stack);
        return sites && sites[0] && typeof sites[0].getScriptNameOrSourceURL === 'function' ? scriptOf(sites[0]) : null;
      } catch {
        return null;
      }
    })();
    const isOurSite = (site) => {
      try {
        return scriptOf(site) === ourScript && (!preludeLines || site.getLineNumber() <= preludeLines);
      } catch {
        return false;
      }
    };
    // Engines without structured stacks: the lines naming this script.
    const ourLine = (() => {
      try {
        const match = /(?:@|\()((?:moz|chrome|safari(?:-web)?)-extension:\/\/[^\s)]*?):\d+:\d+/.exec(new ErrorCtor().stack);
        return match ? match[1] : null;
      } catch {
        return null;
      }
    })();

    // An error on its way out of one of our functions, without our frames:
    // its stack reads as if the page had called the browser's own function.
    function clean(error) {
      try {
        if (error === null || (typeof error !== 'object' && typeof error !== 'function')) return error;
        if (ourScript && captureStackTrace) {
          if (!apply(hasOwn, error, ['stack'])) return error;
          // The engine asks the Error of the realm that reads the stack: this
          // one's, or ours where we cover a frame from its parent.
          const ctors = ErrorCtor === Error ? [ErrorCtor] : [ErrorCtor, Error];
          const own = getOwnPropertyDescriptor(ErrorCtor, PREPARE);
          const saved = own ? (own.get ? apply(own.get, ErrorCtor, []) : own.value) : undefined;
          const prepare = (e, sites) => {
            const kept = apply(arrayFilter, sites, [(site) => !isOurSite(site)]);
            if (typeof saved === 'function') return apply(saved, ErrorCtor, [e, kept]);
            let text;
            try {
              text = apply(errorToString, e, []);
            } catch {
              text = '<error>';
            }
            const lines = apply(arrayMap, kept, [(site) => `\n    at ${site}`]);
            return text + apply(arrayJoin, lines, ['']);
          };
          withPrepare(ctors, prepare, () => error.stack);
        } else if (ourLine) {
          const stack = error.stack;
          if (typeof stack === 'string' && apply(stringIndexOf, stack, [ourLine]) >= 0) {
            const lines = apply(arrayFilter, stack.split('\n'), [(line) => apply(stringIndexOf, line, [ourLine]) < 0]);
            defineProperty(error, 'stack', { value: apply(arrayJoin, lines, ['\n']), writable: true, configurable: true });
          }
        }
      } catch {
        // left as it was
      }
      return error;
    }

    // Ours, by the directive that opens the body: the first "{" of a getter,
    // method or function expression of this script opens its body.
    const isOurs = (text) => {
      const open = apply(stringIndexOf, text, ['{']);
      if (open < 0) return false;
      let at = open + 1;
      while (at < text.length && (text[at] === ' ' || text[at] === '\n' || text[at] === '\t' || text[at] === '\r')) at++;
      return apply(stringStartsWith, text, [MARK, at]);
    };
    const nameOf = (fn) => {
      try {
        const desc = getOwnPropertyDescriptor(fn, 'name');
        return desc && typeof desc.value === 'string' ? desc.value : '';
      } catch {
        return '';
      }
    };
    // The browser's own way of writing a function of its own, as it writes
    // its toString ("function toString() { [native code] }" in Chromium).
    const nativeTemplate = apply(nativeToString, nativeToString, []);
    const nativeText = (name) => (apply(stringStartsWith, nativeTemplate, ['function toString()'])
      ? `function ${name}()${nativeTemplate.slice('function toString()'.length)}` : `function ${name}() { [native code] }`);

    const toString = {
      toString() {
        '[native code]';
        const own = apply(getDisguised, disguised, [this]);
        if (own !== undefined) return own;
        let text;
        try {
          text = apply(nativeToString, this, []);
        } catch (error) {
          throw clean(error);
        }
        return isOurs(text) ? nativeText(nameOf(this)) : text;
      },
    }.toString;
    // Functions made here for another realm (a frame this realm reached
    // first, see below) take that realm's Function.prototype.
    const native = (fn, name) => {
      apply(setDisguised, disguised, [fn, nativeText(name)]);
      if (getPrototypeOf(fn) === Function.prototype && Function.prototype !== FunctionProto) setPrototypeOf(fn, FunctionProto);
      return fn;
    };
    native(toString, 'toString');
    defineProperty(FunctionProto, 'toString', { value: toString, writable: true, configurable: true });
    // Values are made in the scope's own realm, as the browser's would be.
    const make = (value) => scope.JSON.parse(JSON.stringify(value));

    // An accessor that keeps the browser's own receiver check and returns
    // value (or value() when it is a function).
    const redefine = (proto, name, value) => {
      const desc = proto && getOwnPropertyDescriptor(proto, name);
      if (!desc || !desc.get) return;
      const original = desc.get;
      const computed = typeof value === 'function';
      const get = getOwnPropertyDescriptor({
        get [name]() {
          '[native code]';
          try {
            apply(original, this, []);
          } catch (error) {
            throw clean(error);
          }
          return computed ? value(this) : value;
        },
      }, name).get;
      native(get, `get ${name}`);
      defineProperty(proto, name, { ...desc, get });
    };
    // An accessor whose result `after` may change: after(result, self).
    const wrapGetter = (proto, name, after) => {
      const desc = proto && getOwnPropertyDescriptor(proto, name);
      if (!desc || !desc.get) return;
      const original = desc.get;
      const get = getOwnPropertyDescriptor({
        get [name]() {
          '[native code]';
          let result;
          try {
            result = apply(original, this, []);
          } catch (error) {
            throw clean(error);
          }
          return after(result, this);
        },
      }, name).get;
      native(get, `get ${name}`);
      defineProperty(proto, name, { ...desc, get });
    };
    // A method with the browser's name and length and no prototype, as
    // browsers' methods have; body(original, self, args) does the work.
    const method = (name, length, original, body) => {
      const fn = {
        [name](...args) {
          '[native code]';
          try {
            return body(original, this, args);
          } catch (error) {
            throw clean(error);
          }
        },
      }[name];
      defineProperty(fn, 'length', { value: length, configurable: true });
      return native(fn, name);
    };
    const replaceMethod = (proto, name, body) => {
      const desc = proto && getOwnPropertyDescriptor(proto, name);
      if (!desc || typeof desc.value !== 'function') return;
      defineProperty(proto, name, { ...desc, value: method(name, desc.value.length, desc.value, body) });
    };
    // A constructor that rewrites its arguments, otherwise the browser's own.
    const wrapConstructor = (name, rewrite) => {
      const desc = getOwnPropertyDescriptor(scope, name);
      const Original = desc && desc.value;
      if (typeof Original !== 'function') return;
      const Wrapped = function (...args) {
        '[native code]';
        try {
          if (!new.target) return apply(Original, this, args);
          return construct(Original, rewrite(args, Original), new.target);
        } catch (error) {
          throw clean(error);
        }
      };
      for (const key of ownKeys(Original)) {
        if (key === 'prototype') continue;
        defineProperty(Wrapped, key, getOwnPropertyDescriptor(Original, key));
      }
      setPrototypeOf(Wrapped, getPrototypeOf(Original));
      defineProperty(Wrapped, 'prototype', { value: Original.prototype, writable: false });
      defineProperty(Original.prototype, 'constructor', { value: Wrapped, writable: true, configurable: true });
      defineProperty(scope, name, { ...desc, value: native(Wrapped, name) });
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
      const HIGH = ['architecture', 'bitness', 'formFactors', 'fullVersionList', 'model', 'platformVersion', 'uaFullVersion', 'wow64'];
      const brands = scope.Object.freeze(make(hints.brands));
      if (scope.NavigatorUAData) {
        const proto = scope.NavigatorUAData.prototype;
        redefine(proto, 'brands', brands);
        redefine(proto, 'mobile', hints.mobile);
        redefine(proto, 'platform', hints.platform);
        // The browser reads the list and answers with the values it was asked
        // for (and refuses what it would refuse); ours replace its own.
        replaceMethod(proto, 'getHighEntropyValues', (original, self, args) => {
          const answer = apply(original, self, args);
          return apply(promiseThen, answer, [(values) => {
            for (const key of ownKeys(values)) {
              if (key === 'brands' || key === 'mobile' || key === 'platform') values[key] = make(hints[key]);
              else if (HIGH.includes(key) && key in hints) values[key] = make(hints[key]);
            }
            return values;
          }, (error) => apply(promiseReject, PromiseCtor, [clean(error)])]);
        });
        replaceMethod(proto, 'toJSON', (original, self) => {
          apply(original, self, []);
          return low();
        });
      } else if (scope.isSecureContext) {
        // A browser without client hints of its own presenting one that has
        // them (outside secure contexts no browser shows them).
        const high = (list) => {
          const result = low();
          for (const hint of list) if (HIGH.includes(hint)) result[hint] = make(hints[hint]);
          return result;
        };
        const data = make({});
        const getter = (name, value) => native(getOwnPropertyDescriptor({ get [name]() { '[native code]'; return value; } }, name).get, `get ${name}`);
        defineProperty(data, 'brands', { get: getter('brands', brands), enumerable: true });
        defineProperty(data, 'mobile', { get: getter('mobile', hints.mobile), enumerable: true });
        defineProperty(data, 'platform', { get: getter('platform', hints.platform), enumerable: true });
        defineProperty(data, 'getHighEntropyValues', {
          value: method('getHighEntropyValues', 1, null, (original, self, [list]) => {
            if (list === null || typeof list !== 'object' || typeof list[Symbol.iterator] !== 'function')
              return apply(promiseReject, PromiseCtor, [clean(new scope.TypeError(
                "Failed to execute 'getHighEntropyValues' on 'NavigatorUAData': The provided value cannot be converted to a sequence."))]);
            return apply(promiseResolve, PromiseCtor, [high(scope.Array.from(list, String))]);
          }),
        });
        defineProperty(data, 'toJSON', { value: method('toJSON', 0, null, () => low()) });
        defineProperty(navigatorProto, 'userAgentData', {
          get: getter('userAgentData', data),
          enumerable: true,
          configurable: true,
        });
      }
    }

    // A phone or tablet: touch points, touch events, and for a page laid out
    // for one (config.screenClass) its portrait screen.
    const device = config.device;
    const screenSize = device && device.screens && (config.screenClass === 'Mobile' || config.screenClass === 'Tablet')
      ? device.screens[config.screenClass] : null;
    const surface = device && (device.handheld || screenSize)
      ? { touch: true, touchPoints: device.touchPoints, screen: screenSize } : null;
    if (surface) {
      if (scope.Navigator) redefine(scope.Navigator.prototype, 'maxTouchPoints', surface.touchPoints);
      const screen = surface.screen;
      if (screen && scope.Screen) {
        const proto = scope.Screen.prototype;
        // Never narrower than the page itself: the outermost window of the
        // page this realm belongs to (its frames and the windows it opened
        // see the same screen).
        const pageWidth = () => {
          let win = scope;
          for (let depth = 0; depth < 32; depth++) {
            let next;
            try {
              next = win.parent !== win ? win.parent : win.opener;
              if (!next || next === win) break;
              void next.innerWidth; // throws for another origin
            } catch {
              break;
            }
            win = next;
          }
          try {
            return typeof win.innerWidth === 'number' ? win.innerWidth : 0;
          } catch {
            return 0;
          }
        };
        const wide = (value) => () => {
          const inner = pageWidth();
          return inner > value ? inner : value;
        };
        redefine(proto, 'width', wide(screen.width));
        redefine(proto, 'availWidth', wide(screen.width));
        redefine(proto, 'height', screen.height);
        redefine(proto, 'availHeight', screen.height);
        redefine(proto, 'availLeft', 0);
        redefine(proto, 'availTop', 0);
      }
      if (screen && scope.ScreenOrientation) {
        redefine(scope.ScreenOrientation.prototype, 'type', 'portrait-primary');
        redefine(scope.ScreenOrientation.prototype, 'angle', 0);
      }
      if (surface.touch && scope.document) {
        // The touch event handlers a touch device has, where this browser
        // leaves them out.
        const handlers = new scope.WeakMap();
        const handlerOf = scope.WeakMap.prototype.get;
        const setHandler = scope.WeakMap.prototype.set;
        const addListener = scope.EventTarget.prototype.addEventListener;
        const removeListener = scope.EventTarget.prototype.removeEventListener;
        const TOUCH = ['touchstart', 'touchend', 'touchmove', 'touchcancel'];
        const addHandlers = (target, enumerable, types = TOUCH) => {
          // The browser's own receiver check, that of its click handler.
          const click = target && getOwnPropertyDescriptor(target, 'onclick');
          if (!click || !click.get) return;
          const checkReceiver = (self) => {
            try {
              apply(click.get, self, []);
            } catch (error) {
              throw clean(error);
            }
          };
          for (const type of types) {
            const name = `on${type}`;
            if (name in target) continue;
            const key = (self) => (self === null || self === undefined ? scope : self);
            const get = getOwnPropertyDescriptor({
              get [name]() {
                '[native code]';
                checkReceiver(this);
                const entry = apply(handlerOf, handlers, [key(this)]);
                return entry && entry[type] ? entry[type].handler : null;
              },
            }, name).get;
            const set = getOwnPropertyDescriptor({
              set [name](value) {
                '[native code]';
                checkReceiver(this);
                const self = key(this);
                let entry = apply(handlerOf, handlers, [self]);
                if (!entry) apply(setHandler, handlers, [self, entry = {}]);
                if (entry[type]) apply(removeListener, self, [type, entry[type].handler]);
                entry[type] = null;
                if (typeof value !== 'function' && (typeof value !== 'object' || value === null)) return;
                // The page's own function is the listener: no function of ours
                // is between the event and it (or in its stack).
                entry[type] = { handler: value };
                apply(addListener, self, [type, value]);
              },
            }, name).set;
            native(get, `get ${name}`);
            native(set, `set ${name}`);
            defineProperty(target, name, { get, set, enumerable, configurable: true });
          }
        };
        addHandlers(scope, true, [...TOUCH, 'orientationchange']);
        // Phones' browsers still have the old window.orientation: upright.
        const windowClick = getOwnPropertyDescriptor(scope, 'onclick');
        if (!('orientation' in scope) && windowClick && windowClick.get) {
          const get = getOwnPropertyDescriptor({
            get orientation() {
              '[native code]';
              try {
                apply(windowClick.get, this, []);
              } catch (error) {
                throw clean(error);
              }
              return 0;
            },
          }, 'orientation').get;
          defineProperty(scope, 'orientation', { get: native(get, 'get orientation'), set: undefined, enumerable: true, configurable: true });
        }
        for (const name of ['Document', 'HTMLElement', 'SVGElement', 'MathMLElement'])
          if (scope[name]) addHandlers(scope[name].prototype, true);
        if (scope.Document && scope.TouchEvent) {
          replaceMethod(scope.Document.prototype, 'createEvent', (original, self, args) => {
            try {
              return apply(original, self, args);
            } catch (error) {
              if (typeof args[0] === 'string' && apply(regexpTest, /^touchevents?$/i, [args[0]]))
                return new scope.TouchEvent('');
              throw error;
            }
          });
        }
      }
      // What the device answers to media queries in scripts: a touch
      // screen's coarse pointer and no hover, and a phone's or tablet's
      // screen size (style sheets still see the browser's own).
      const matchMedia = getOwnPropertyDescriptor(scope, 'matchMedia');
      const mediaOf = scope.MediaQueryList && getOwnPropertyDescriptor(scope.MediaQueryList.prototype, 'media');
      if (scope.document && matchMedia && typeof matchMedia.value === 'function' && mediaOf && mediaOf.get) {
        const asked = new scope.WeakMap();
        const askedGet = scope.WeakMap.prototype.get;
        const askedSet = scope.WeakMap.prototype.set;
        const values = { pointer: ['coarse', 'fine', 'none'], hover: ['none', 'hover'] };
        const matchesOf = getOwnPropertyDescriptor(scope.MediaQueryList.prototype, 'matches').get;
        const engineMatches = (original, self, feature, value) =>
          apply(matchesOf, apply(original, self, [`(${feature}: ${value})`]), []);
        // Each test becomes one the browser answers as that device would.
        const ALWAYS = '(min-width: 0px)';
        const NEVER = '(max-width: 0px)';
        const screenValue = (dimension) => (dimension.toLowerCase() === 'width'
          ? apply(getOwnPropertyDescriptor(scope.Screen.prototype, 'width').get, scope.screen, [])
          : surface.screen.height);
        const rewrite = (original, self, query) => {
          let text = query.replace(/\b((?:any-)?(pointer|hover))(\s*:\s*)([a-z]+)\b/gi, (all, feature, kind, colon, value) => {
            const known = values[kind.toLowerCase()];
            const wanted = value.toLowerCase() === known[0];
            if (!known.includes(value.toLowerCase())) return all;
            const answer = known.find((v) => engineMatches(original, self, feature, v) === wanted);
            return answer ? `${feature}${colon}${answer}` : all;
          });
          if (surface.screen) {
            text = text.replace(/\(\s*(min-|max-)?device-(width|height)\s*:\s*(\d+(?:\.\d+)?)px\s*\)/gi, (all, bound, dimension, number) => {
              const actual = screenValue(dimension);
              const limit = Number(number);
              const kind = (bound || '').toLowerCase();
              const holds = kind === 'min-' ? actual >= limit : kind === 'max-' ? actual <= limit : actual === limit;
              return holds ? ALWAYS : NEVER;
            });
          }
          return text;
        };
        defineProperty(scope, 'matchMedia', {
          ...matchMedia,
          value: method('matchMedia', matchMedia.value.length, matchMedia.value, (original, self, args) => {
            // Only texts: the browser itself would call anything else's toString.
            if (typeof args[0] !== 'string') return apply(original, self, args);
            const query = args[0];
            const changed = rewrite(original, self, query);
            if (changed === query) return apply(original, self, args);
            const list = apply(original, self, [changed, ...args.slice(1)]);
            // The query as the browser writes the one it was asked.
            apply(askedSet, asked, [list, apply(mediaOf.get, apply(original, self, [query]), [])]);
            return list;
          }),
        });
        const originalMedia = mediaOf.get;
        redefine(scope.MediaQueryList.prototype, 'media', (self) => {
          const kept = apply(askedGet, asked, [self]);
          return kept !== undefined ? kept : apply(originalMedia, self, []);
        });
      }
    }

    // A same-origin frame the page reaches before the browser ran this
    // script in it (the empty document of a frame about to load its srcdoc
    // or address): covered from here, with the same values.
    if (scope.HTMLIFrameElement) {
      const covered = (win) => {
        try {
          return isOurs(apply(nativeToString, win.Function.prototype.toString, []));
        } catch {
          return true; // going away
        }
      };
      const cover = (win) => {
        if (win && win !== scope && !covered(win)) {
          try {
            install(win, config, workers, null, 0);
          } catch {
            // a frame going away
          }
        }
      };
      const windowDocument = getOwnPropertyDescriptor(scope, 'document');
      for (const name of ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement']) {
        if (!scope[name]) continue;
        const proto = scope[name].prototype;
        // The browser's contentDocument answers null for another origin's
        // frame, without an error: only same-origin frames are looked into.
        const contentDocument = getOwnPropertyDescriptor(proto, 'contentDocument');
        if (!contentDocument || !contentDocument.get) continue;
        const coverFrameOf = (element) => {
          try {
            const doc = apply(contentDocument.get, element, []);
            if (doc) cover(doc.defaultView);
          } catch {
            // not a frame element
          }
        };
        wrapGetter(proto, 'contentWindow', (win, self) => {
          if (win) coverFrameOf(self);
          return win;
        });
        wrapGetter(proto, 'contentDocument', (doc) => {
          if (doc) cover(doc.defaultView);
          return doc;
        });
      }
      const open = getOwnPropertyDescriptor(scope, 'open');
      if (open && typeof open.value === 'function' && windowDocument && windowDocument.get) {
        defineProperty(scope, 'open', {
          ...open,
          value: method('open', open.value.length, open.value, (original, self, args) => {
            const opened = apply(original, self, args);
            if (opened) {
              try {
                if (apply(windowDocument.get, opened, [])) cover(opened);
              } catch {
                // another origin's window
              }
            }
            return opened;
          }),
        });
      }
    }

    // Our Server-Timing entries are ours: the page does not see them.
    if (scope.PerformanceResourceTiming) {
      const proto = scope.PerformanceResourceTiming.prototype;
      const desc = getOwnPropertyDescriptor(proto, 'serverTiming');
      const ours = (timing) => timing.name === 'vesmara' || timing.name === 'vesmara-workers' || timing.name === 'vesmara-screen';
      if (desc && desc.get) {
        const original = desc.get;
        const get = getOwnPropertyDescriptor({
          get serverTiming() {
            '[native code]';
            let list;
            try {
              list = apply(original, this, []);
            } catch (error) {
              throw clean(error);
            }
            return list.some(ours) ? scope.Object.freeze(list.filter((t) => !ours(t))) : list;
          },
        }, 'serverTiming').get;
        defineProperty(proto, 'serverTiming', { ...desc, get: native(get, 'get serverTiming') });
      }
      replaceMethod(proto, 'toJSON', (original, self) => {
        const json = apply(original, self, []);
        if (scope.Array.isArray(json.serverTiming)) json.serverTiming = json.serverTiming.filter((t) => !ours(t));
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
      for (const location of [scope.WorkerLocation]) {
        if (!location) continue;
        const proto = location.prototype;
        for (const name of ['href', 'origin', 'protocol', 'host', 'hostname', 'port', 'pathname', 'search', 'hash'])
          redefine(proto, name, real[name]);
        replaceMethod(proto, 'toString', () => real.href);
      }
      const globalProto = scope.WorkerGlobalScope && scope.WorkerGlobalScope.prototype;
      replaceMethod(globalProto, 'importScripts', (original, self, urls) => apply(original, self, urls.map(resolve)));
      replaceMethod(globalProto, 'fetch', (original, self, [input, ...rest]) => {
        const isRequest = scope.Request && input instanceof scope.Request;
        return apply(original, self, [isRequest ? input : resolve(input), ...rest]);
      });
      if (scope.XMLHttpRequest)
        replaceMethod(scope.XMLHttpRequest.prototype, 'open', (original, self, [method, url, ...rest]) =>
          apply(original, self, [method, resolve(url), ...rest]));
      const firstResolved = (args) => (args.length && !(scope.Request && args[0] instanceof scope.Request)
        ? [resolve(args[0]), ...args.slice(1)] : args);
      for (const name of ['Request', 'EventSource', 'WebSocket']) wrapConstructor(name, firstResolved);
    }

    // Dedicated and shared workers start from a prelude that runs install()
    // in them first. Only where the document's policy allows blob: workers
    // (no Content-Security-Policy header, no policy in a meta element), so
    // that no page's workers ever fail because of us.
    if (workers && (typeof scope.Worker === 'function' || typeof scope.SharedWorker === 'function')) {
      const source = apply(nativeToString, install, []);
      const preludeLength = source.split('\n').length;
      const blobs = new Map();
      const createObjectURL = scope.URL.createObjectURL;
      const BlobCtor = scope.Blob;
      if (scope.URL && BlobCtor) {
        replaceMethod(scope.URL, 'createObjectURL', (original, self, args) => {
          const url = apply(original, self, args);
          if (args[0] instanceof BlobCtor) blobs.set(url, args[0]);
          return url;
        });
        replaceMethod(scope.URL, 'revokeObjectURL', (original, self, args) => {
          blobs.delete(String(args[0]));
          return apply(original, self, args);
        });
      }
      const querySelector = scope.Document && scope.Document.prototype.querySelector;
      const policyInMeta = () => !!(scope.document && querySelector &&
        apply(querySelector, scope.document, ['meta[http-equiv="content-security-policy" i]']));
      // A shared worker is one per address and name: the same prelude for the
      // same script while this document lives.
      const shared = new Map();
      const preludeFor = (kind) => (args) => {
        if (!args.length || policyInMeta()) return args;
        // Texts and addresses; whatever else the browser reads itself.
        const address = args[0];
        if (typeof address !== 'string' && !(address instanceof scope.URL) &&
            !(scope.TrustedScriptURL && address instanceof scope.TrustedScriptURL)) return args;
        let target;
        try {
          target = new scope.URL(String(address), scope.location.href);
        } catch {
          return args; // the browser reports a bad address itself
        }
        const sameOrigin = target.protocol === 'blob:' || target.origin === scope.location.origin;
        if (!sameOrigin || !/^(https?|blob):$/.test(target.protocol)) return args;
        const options = args[1];
        const module = options && typeof options === 'object' && options.type === 'module';
        const key = `${target.href}\n${module}\n${typeof options === 'string' ? options : options?.name ?? ''}`;
        if (kind === 'SharedWorker' && shared.has(key)) return [shared.get(key), ...args.slice(1)];
        // The prelude is the first lines of the worker's script: errors
        // thrown through it name none of them (see clean).
        const prelude = `(${source})(self, ${JSON.stringify(config)}, true, ${JSON.stringify(target.href)}, ${preludeLength});\n`;
        // A page's own blob may be revoked right after this call: keep its
        // contents, not its address.
        const blob = blobs.get(target.href);
        let parts;
        if (module) {
          const code = blob ? apply(createObjectURL, scope.URL, [blob]) : target.href;
          parts = [prelude, `await import(${JSON.stringify(code)});\n`];
        } else {
          parts = blob ? [prelude, blob] : [prelude, `importScripts(${JSON.stringify(target.href)});\n`];
        }
        try {
          const url = apply(createObjectURL, scope.URL, [new BlobCtor(parts, { type: 'text/javascript' })]);
          if (kind === 'SharedWorker') shared.set(key, url);
          return [url, ...args.slice(1)];
        } catch {
          return args;
        }
      };
      wrapConstructor('Worker', preludeFor('Worker'));
      wrapConstructor('SharedWorker', preludeFor('SharedWorker'));
    }
  }

  // A realm the page's other realm covered first (see install) keeps that.
  const nativeToString = Function.prototype.toString;
  const alreadyCovered = (() => {
    try {
      const text = Reflect.apply(nativeToString, nativeToString, []);
      const open = text.indexOf('{');
      return open >= 0 && text.slice(open + 1).trimStart().startsWith("'[native code]';");
    } catch {
      return false;
    }
  })();

  let installed = alreadyCovered;
  const apply = (found) => {
    if (installed || !found || !found.config || typeof found.config.userAgent !== 'string') return;
    installed = true;
    const screenClass = typeof found.screen === 'string' ? found.screen : '';
    install(window, { ...found.config, screenClass }, found.workers, null, 0);
  };

  const found = findConfig();
  if (found) {
    apply(found);
  } else {
    // Values that come later (content/fallback.js); the first one counts.
    const listener = (event) => {
      document.removeEventListener(FALLBACK_EVENT, listener, true);
      try {
        apply(parse(event.detail));
      } catch {
        // not ours
      }
    };
    document.addEventListener(FALLBACK_EVENT, listener, true);
  }
})();
//# sourceURL=<anonymous>
