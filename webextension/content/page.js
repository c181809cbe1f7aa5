// Runs in every frame's own JavaScript world at document_start, before any
// script of the page. It makes navigator tell what the chosen user agent's
// browser would tell (userAgent, appVersion, platform, vendor, productSub,
// userAgentData), and for a phone or tablet what such a device shows
// (touch points and touch events, a portrait screen), in the page, in its
// same-origin frames and in the dedicated and shared workers it starts.
//
// The values come with the document itself: the extension's header rules
// add a Server-Timing entry named "vesmara" to every document they apply to
// (see lib/rules.js), which a page can read at once, and which no document
// shows its page afterwards. Frames without a response of their own
// (about:blank, srcdoc, blob:) take their parent's or opener's. A document
// that has neither (one a service worker made up, one of no origin of its
// own) gets its values a moment later from content/fallback.js.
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

  // Our own references, taken before anything is changed: a parent's
  // entries are read with this realm's functions, never with what its page
  // may have put in their place since.
  const getEntriesByType = Performance.prototype.getEntriesByType;
  const getter = (proto, name) => (proto ? Object.getOwnPropertyDescriptor(proto.prototype, name)?.get : undefined);
  const serverTimingGetter = getter(globalThis.PerformanceResourceTiming, 'serverTiming');
  const timingName = getter(globalThis.PerformanceServerTiming, 'name');
  const timingDescription = getter(globalThis.PerformanceServerTiming, 'description');
  const parse = JSON.parse;
  const decode = decodeURIComponent;

  function entriesOf(win) {
    try {
      const navigation = Reflect.apply(getEntriesByType, win.performance, ['navigation'])[0];
      if (!navigation || !serverTimingGetter || !timingName || !timingDescription) return null;
      let config = null;
      let workers = false;
      let screen = '';
      const list = Reflect.apply(serverTimingGetter, navigation, []);
      for (let index = 0; index < list.length; index++) {
        const name = Reflect.apply(timingName, list[index], []);
        if (name === CONFIG_METRIC && !config) config = parse(decode(Reflect.apply(timingDescription, list[index], [])));
        else if (name === WORKERS_METRIC) workers = true;
        else if (name === SCREEN_METRIC) screen = Reflect.apply(timingDescription, list[index], []);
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
  // install() and the parts it is made of change one global scope (a window
  // or a worker). They use nothing from outside themselves and each other,
  // because workers get them as source text (workerParts). Each part takes
  // the scope's toolkit (see toolkit) and covers one surface.
  // base: for a worker started from our prelude, the address of the worker's
  // real script, which relative addresses inside the worker resolve against.
  // preludeLines: there, how many lines of the worker's script are ours.
  // home: what this script's own realm had before any script of the page
  // ran (see the end), for a frame covered from here; a worker's prelude
  // runs before the worker's own script, so there it is the scope itself.
  // Whatever the page may have put in place since (a Reflect, an
  // Array.prototype method, an Object.prototype.toJSON of its own) never
  // gets our values, our source or our entries: it would learn what we do
  // and with which values.
  function install(scope, config, workers, base, preludeLines, home) {
    if (!home) {
      home = { Reflect: scope.Reflect, Error: scope.Error, FunctionProto: scope.Function.prototype, String: scope.String,
        iterator: scope.Symbol.iterator };
    }
    const kit = toolkit(scope, base, preludeLines, home);
    // Our entries come with documents only (see lib/rules.js): a worker's
    // timeline never holds one, and its prelude leaves its timings alone.
    const isWindow = !!scope.document;
    if (isWindow) hideOurTimings(kit);

    // What the chosen user agent's browser shows: here at once when the
    // values came with the document, or once content/fallback.js brings them.
    // The parts that only a window has are not in a worker's prelude (see
    // workerParts).
    const disguise = (values, withWorkers) => {
      coverNavigator(kit, values);
      coverClientHints(kit, values.clientHints);
      const surface = isWindow ? deviceSurface(values) : null;
      if (surface) {
        if (scope.Navigator) kit.redefine(scope.Navigator.prototype, 'maxTouchPoints', surface.touchPoints);
        if (surface.screen) coverScreen(kit, surface.screen);
        if (surface.touch) coverTouchEvents(kit);
        coverMediaQueries(kit, surface);
      }
      if (isWindow && scope.HTMLIFrameElement) coverFrames(kit, values, withWorkers);
      if (base) coverWorkerAddresses(kit, base);
      if (withWorkers && (typeof scope.Worker === 'function' || typeof scope.SharedWorker === 'function')) coverWorkerStarts(kit, values);
    };
    if (config) disguise(config, workers);
    return disguise;
  }

  // What a worker's prelude is made of: the parts a worker has. Each worker
  // compiles its prelude anew (a worker shares no compiled code with the
  // page), so the window's parts (timings, the device's screen, touch
  // events, media queries, frames) stay out of it.
  function workerParts() {
    return [install, toolkit, references, ourFrames, stackCleaner, nativeLook, valueMakers, accessorReplacers, methodReplacers,
      coverNavigator, coverClientHints, replaceUserAgentData, addUserAgentData, coverWorkerAddresses, coverWorkerStarts,
      workerTarget, pageBlobs, workerParts];
  }

  // The scope's toolkit: the browser's functions taken before anything is
  // changed, and the ways of putting ours in place of the browser's. A
  // plain object of no prototype, so that nothing a page defines on
  // Object.prototype is ever read as a part of it.
  function toolkit(scope, base, preludeLines, home) {
    const refs = references(scope, home);
    const clean = stackCleaner({ __proto__: null, ...refs, scope, home, preludeLines });
    const look = nativeLook({ __proto__: null, ...refs, scope, home, clean });
    const values = valueMakers({ __proto__: null, ...refs, scope, home });
    const kit = { __proto__: null, ...refs, ...look, ...values, scope, home, base, preludeLines, clean };
    return { __proto__: null, ...kit, ...accessorReplacers(kit), ...methodReplacers(kit) };
  }

  // The browser's own functions, as the scope has them now.
  function references(scope, home) {
    const { apply, construct, defineProperty, getOwnPropertyDescriptor, getPrototypeOf, ownKeys, setPrototypeOf } = home.Reflect;
    const ErrorCtor = scope.Error;
    const FunctionProto = scope.Function.prototype;
    const nativeToString = FunctionProto.toString;
    const hasOwn = scope.Object.prototype.hasOwnProperty;
    const stringIndexOf = scope.String.prototype.indexOf;
    const stringStartsWith = scope.String.prototype.startsWith;
    const arrayFilter = scope.Array.prototype.filter;
    const arrayJoin = scope.Array.prototype.join;
    const arrayMap = scope.Array.prototype.map;
    const stringSplit = scope.String.prototype.split;
    const stringSlice = scope.String.prototype.slice;
    const jsonParse = scope.JSON.parse;
    const jsonStringify = scope.JSON.stringify;
    const freeze = scope.Object.freeze;
    const isArray = scope.Array.isArray;
    const MapCtor = scope.Map;
    const mapGet = scope.Map.prototype.get;
    const mapSet = scope.Map.prototype.set;
    const mapHas = scope.Map.prototype.has;
    const mapDelete = scope.Map.prototype.delete;
    const URLCtor = scope.URL;
    const BlobCtor = scope.Blob;
    const createObjectURL = scope.URL && scope.URL.createObjectURL;
    const encodeComponent = scope.encodeURIComponent;
    const errorToString = ErrorCtor.prototype.toString;
    const regexpTest = scope.RegExp.prototype.test;
    const promiseThen = scope.Promise.prototype.then;
    const promiseResolve = scope.Promise.resolve;
    const promiseReject = scope.Promise.reject;
    const PromiseCtor = scope.Promise;
    const captureStackTrace = ErrorCtor.captureStackTrace;
    return {
      __proto__: null, apply, construct, defineProperty, getOwnPropertyDescriptor, getPrototypeOf, ownKeys, setPrototypeOf,
      ErrorCtor, FunctionProto, nativeToString, hasOwn, stringIndexOf, stringStartsWith, arrayFilter, arrayJoin, arrayMap,
      stringSplit, stringSlice, jsonParse, jsonStringify, freeze, isArray, MapCtor, mapGet, mapSet, mapHas, mapDelete, URLCtor,
      BlobCtor, createObjectURL, encodeComponent, errorToString, regexpTest, promiseThen, promiseResolve, promiseReject,
      PromiseCtor, captureStackTrace,
    };
  }

  // Which frames of a stack are ours, and withPrepare(ctors, prepare, body).
  function ourFrames(kit) {
    const { apply, defineProperty, getOwnPropertyDescriptor, arrayMap, ErrorCtor, captureStackTrace, preludeLines } = kit;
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
    // This script, by its first frame in a stack of its own. Taken at the
    // first error that passes through one of our functions, not at the
    // start: a stack costs more than all the rest a worker's prelude does.
    // The engine reads that stack off the error itself and calls our own
    // prepare, so nothing of the page's takes part whenever it is taken.
    let script = null;
    const ourScript = () => {
      if (script !== null || !captureStackTrace) return script; // no structured stacks here
      try {
        const sites = withPrepare([ErrorCtor], (error, list) => list, () => new ErrorCtor().stack);
        script = sites && sites[0] && typeof sites[0].getScriptNameOrSourceURL === 'function' ? scriptOf(sites[0]) : null;
      } catch {
        // none this time
      }
      return script;
    };
    const isOurSite = (site) => {
      try {
        return scriptOf(site) === script && (!preludeLines || site.getLineNumber() <= preludeLines);
      } catch {
        return false;
      }
    };
    // Engines without structured stacks: the lines naming this script. A
    // stack of text is formatted by whatever the page has in place by then,
    // so this one is taken at the start, before any script of the page.
    const ourLine = captureStackTrace ? null : (() => {
      try {
        const match = /(?:@|\()((?:moz|chrome|safari(?:-web)?)-extension:\/\/[^\s)]*?):\d+:\d+/.exec(new ErrorCtor().stack);
        return match ? match[1] : null;
      } catch {
        return null;
      }
    })();
    return { __proto__: null, PREPARE, withPrepare, ourScript, isOurSite, ourLine };
  }

  // clean(error): the error without our frames in its stack.
  function stackCleaner(kit) {
    const { apply, defineProperty, getOwnPropertyDescriptor, hasOwn, stringIndexOf, stringSplit, arrayFilter, arrayJoin, arrayMap,
      errorToString, ErrorCtor, home } = kit;
    const { PREPARE, withPrepare, ourScript, isOurSite, ourLine } = ourFrames(kit);

    // An error on its way out of one of our functions, without our frames:
    // its stack reads as if the page had called the browser's own function.
    function clean(error) {
      try {
        if (error === null || (typeof error !== 'object' && typeof error !== 'function')) return error;
        if (ourScript()) {
          if (!apply(hasOwn, error, ['stack'])) return error;
          // The engine asks the Error of the realm that reads the stack: this
          // one's, or ours where we cover a frame from its parent.
          const ctors = ErrorCtor === home.Error ? [ErrorCtor] : [ErrorCtor, home.Error];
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
            const lines = apply(arrayFilter, apply(stringSplit, stack, ['\n']), [(line) => apply(stringIndexOf, line, [ourLine]) < 0]);
            defineProperty(error, 'stack', { value: apply(arrayJoin, lines, ['\n']), writable: true, configurable: true });
          }
        }
      } catch {
        // left as it was
      }
      return error;
    }
    return clean;
  }

  // Our functions as the browser's own look: Function.prototype.toString
  // answers "[native code]" for them. Returns isOurs(text), by the directive
  // that opens each of our functions, and native(fn, name), which marks one.
  function nativeLook(kit) {
    const { apply, defineProperty, getOwnPropertyDescriptor, getPrototypeOf, setPrototypeOf, stringIndexOf, stringStartsWith,
      stringSlice, nativeToString, FunctionProto, scope, home, clean } = kit;
    // Every function a page may meet opens with this directive (see
    // isOurs): the same text in every realm.
    const MARK = "'[native code]';";
    const disguised = new scope.WeakMap();
    const getDisguised = scope.WeakMap.prototype.get;
    const setDisguised = scope.WeakMap.prototype.set;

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
    // Accessors as it writes them: "get userAgent" in Chromium, the bare
    // "userAgent" in Firefox (told by a getter of its own we never change).
    const nativeTemplate = apply(nativeToString, nativeToString, []);
    const ownGetter = getOwnPropertyDescriptor((scope.Navigator || scope.WorkerNavigator).prototype, 'onLine')?.get;
    const bareAccessors = (() => {
      try {
        return !!ownGetter && apply(stringStartsWith, apply(nativeToString, ownGetter, []), ['function onLine()']);
      } catch {
        return false;
      }
    })();
    const nativeText = (name) => {
      const shown = bareAccessors && (apply(stringStartsWith, name, ['get ']) || apply(stringStartsWith, name, ['set '])) ? apply(stringSlice, name, [4]) : name;
      return apply(stringStartsWith, nativeTemplate, ['function toString()'])
        ? `function ${shown}()${apply(stringSlice, nativeTemplate, ['function toString()'.length])}` : `function ${shown}() { [native code] }`;
    };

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
      if (getPrototypeOf(fn) === home.FunctionProto && home.FunctionProto !== FunctionProto) setPrototypeOf(fn, FunctionProto);
      return fn;
    };
    native(toString, 'toString');
    defineProperty(FunctionProto, 'toString', { value: toString, writable: true, configurable: true });
    return { isOurs, native };
  }

  // make(value), encode(value), sequence(items): our values as the scope's
  // own, as JSON text and as a list for the browser.
  function valueMakers(kit) {
    const { apply, defineProperty, getOwnPropertyDescriptor, ownKeys, isArray, jsonParse, jsonStringify, scope, home } = kit;
    // Values are made in the scope's own realm, as the browser's would be:
    // copies of our plain values, own property by own property.
    const make = (value) => {
      if (value === null || typeof value !== 'object') return value;
      const list = apply(isArray, scope.Array, [value]);
      const copy = apply(jsonParse, scope.JSON, [list ? '[]' : '{}']);
      const keys = ownKeys(value);
      for (let index = 0; index < keys.length; index++) {
        const key = keys[index];
        if (list && key === 'length') continue;
        defineProperty(copy, key, { value: make(getOwnPropertyDescriptor(value, key).value), writable: true, enumerable: true, configurable: true });
      }
      return copy;
    };
    // Our plain values as JSON text, the same way: only texts of primitives
    // are left to the browser's JSON (which asks no toJSON of them).
    const encode = (value) => {
      if (value === null || typeof value !== 'object') return value === undefined ? 'null' : apply(jsonStringify, scope.JSON, [value]);
      const keys = ownKeys(value);
      let text = '';
      if (apply(isArray, scope.Array, [value])) {
        for (let index = 0; index < value.length; index++) text += `${index ? ',' : ''}${encode(getOwnPropertyDescriptor(value, index).value)}`;
        return `[${text}]`;
      }
      for (let index = 0; index < keys.length; index++) {
        const key = keys[index];
        text += `${index ? ',' : ''}${apply(jsonStringify, scope.JSON, [key])}:${encode(getOwnPropertyDescriptor(value, key).value)}`;
      }
      return `{${text}}`;
    };
    // A list the browser reads as a sequence without asking anything the
    // page may have changed (an array's iterator, its next).
    const sequence = (items) => {
      let at = 0;
      const iterable = {};
      defineProperty(iterable, home.iterator, {
        value: () => {
          const iterator = {};
          defineProperty(iterator, 'next', {
            value: () => {
              const step = {};
              defineProperty(step, 'done', { value: at >= items.length, enumerable: true });
              defineProperty(step, 'value', { value: at < items.length ? items[at++] : undefined, enumerable: true });
              return step;
            },
          });
          return iterator;
        },
      });
      return iterable;
    };
    return { make, encode, sequence };
  }

  // redefine and wrapGetter: ours in place of the browser's accessors.
  function accessorReplacers(kit) {
    const { apply, defineProperty, getOwnPropertyDescriptor, clean, native } = kit;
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
    return { redefine, wrapGetter };
  }

  // method, replaceMethod and wrapConstructor: ours in place of the
  // browser's methods and constructors.
  function methodReplacers(kit) {
    const { apply, construct, defineProperty, getOwnPropertyDescriptor, getPrototypeOf, ownKeys, setPrototypeOf, scope, clean,
      native } = kit;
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
    return { method, replaceMethod, wrapConstructor };
  }

  function hideOurTimings(kit) {
    const { apply, defineProperty, getOwnPropertyDescriptor, hasOwn, freeze, isArray, scope, clean, native, replaceMethod } = kit;
    // Our Server-Timing entries are ours: no document shows them, whatever
    // asks (the entries' serverTiming, the toJSON of any entry type, the
    // entries of frames a page sees in its own timeline), and whether or not
    // this document got values of its own. The lists are read and made with
    // the browser's own functions taken now, so nothing the page put in
    // place later ever sees them.
    const OURS = ['vesmara', 'vesmara-workers', 'vesmara-screen'];
    const ArrayCtor = scope.Array;
    const arrayIncludes = scope.Array.prototype.includes;
    const timingName = scope.PerformanceServerTiming &&
      getOwnPropertyDescriptor(scope.PerformanceServerTiming.prototype, 'name')?.get;
    // A timing's name: an entry's by the browser's getter, or what a toJSON
    // wrote down (its own property, never one the page defined above it).
    const timingNameOf = (timing) => {
      try {
        return apply(timingName, timing, []);
      } catch {
        const own = timing !== null && typeof timing === 'object' ? getOwnPropertyDescriptor(timing, 'name') : undefined;
        return own ? own.value : undefined;
      }
    };
    // The list without ours, or null when none of them is in it.
    const withoutOurs = (list) => {
      let found = false;
      const kept = new ArrayCtor();
      for (let index = 0; index < list.length; index++) {
        const timing = list[index];
        if (apply(arrayIncludes, OURS, [timingNameOf(timing)])) found = true;
        else defineProperty(kept, kept.length, { value: timing, writable: true, enumerable: true, configurable: true });
      }
      return found ? kept : null;
    };
    const resourceTiming = scope.PerformanceResourceTiming && scope.PerformanceResourceTiming.prototype;
    const serverTimingDesc = resourceTiming && getOwnPropertyDescriptor(resourceTiming, 'serverTiming');
    if (serverTimingDesc && serverTimingDesc.get) {
      const original = serverTimingDesc.get;
      const get = getOwnPropertyDescriptor({
        get serverTiming() {
          '[native code]';
          let list;
          try {
            list = apply(original, this, []);
          } catch (error) {
            throw clean(error);
          }
          const kept = withoutOurs(list);
          return kept ? apply(freeze, scope.Object, [kept]) : list;
        },
      }, 'serverTiming').get;
      defineProperty(resourceTiming, 'serverTiming', { ...serverTimingDesc, get: native(get, 'get serverTiming') });
    }
    // Every entry type's toJSON that tells a timing entry's serverTiming
    // (PerformanceEntry's own does too, for the types under it).
    for (const name of ['PerformanceEntry', 'PerformanceResourceTiming', 'PerformanceNavigationTiming']) {
      if (!scope[name]) continue;
      replaceMethod(scope[name].prototype, 'toJSON', (original, self) => {
        const json = apply(original, self, []);
        const listed = json !== null && typeof json === 'object' && apply(hasOwn, json, ['serverTiming']) ? json.serverTiming : null;
        if (apply(isArray, scope.Array, [listed])) {
          const kept = withoutOurs(listed);
          if (kept) defineProperty(json, 'serverTiming', { value: kept, writable: true, enumerable: true, configurable: true });
        }
        return json;
      });
    }
  }

  function coverNavigator(kit, config) {
    const { scope, redefine } = kit;
    const navigatorProto = (scope.Navigator || scope.WorkerNavigator).prototype;
    redefine(navigatorProto, 'userAgent', config.userAgent);
    redefine(navigatorProto, 'appVersion', config.appVersion);
    redefine(navigatorProto, 'platform', config.platform);
    redefine(navigatorProto, 'vendor', config.vendor);
    redefine(navigatorProto, 'productSub', config.productSub);
  }

  function coverClientHints(kit, hints) {
    const { scope } = kit;
    const navigatorProto = (scope.Navigator || scope.WorkerNavigator).prototype;
    if (!hints) {
      // Browsers without client hints have no userAgentData at all.
      delete navigatorProto.userAgentData;
      delete scope.NavigatorUAData;
      return;
    }
    const low = () => kit.make({ brands: hints.brands, mobile: hints.mobile, platform: hints.platform });
    const HIGH = ['architecture', 'bitness', 'formFactors', 'fullVersionList', 'model', 'platformVersion', 'uaFullVersion', 'wow64'];
    const brands = scope.Object.freeze(kit.make(hints.brands));
    if (scope.NavigatorUAData) replaceUserAgentData(kit, hints, { brands, low, HIGH });
    // A browser without client hints of its own presenting one that has
    // them (outside secure contexts no browser shows them).
    else if (scope.isSecureContext) addUserAgentData(kit, hints, { brands, low, HIGH }, navigatorProto);
  }

  // The browser's own userAgentData with our values: low, the low-entropy
  // values; HIGH, the names of the others.
  function replaceUserAgentData(kit, hints, { brands, low, HIGH }) {
    const { apply, ownKeys, promiseThen, promiseReject, PromiseCtor, scope, clean, make, redefine, replaceMethod } = kit;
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
  }

  // A userAgentData of our own, where the browser has none.
  function addUserAgentData(kit, hints, { brands, low, HIGH }, navigatorProto) {
    const { apply, defineProperty, getOwnPropertyDescriptor, promiseResolve, promiseReject, PromiseCtor, scope, home, clean, make,
      native, method } = kit;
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
        if (list === null || typeof list !== 'object' || typeof list[home.iterator] !== 'function')
          return apply(promiseReject, PromiseCtor, [clean(new scope.TypeError(
            "Failed to execute 'getHighEntropyValues' on 'NavigatorUAData': The provided value cannot be converted to a sequence."))]);
        return apply(promiseResolve, PromiseCtor, [high(scope.Array.from(list, home.String))]);
      }),
    });
    defineProperty(data, 'toJSON', { value: method('toJSON', 0, null, () => low()) });
    defineProperty(navigatorProto, 'userAgentData', {
      get: getter('userAgentData', data),
      enumerable: true,
      configurable: true,
    });
  }

  // A phone or tablet's surfaces (touch points, touch events, and for a page
  // laid out for one, config.screenClass, its portrait screen), or null for
  // a device without them.
  function deviceSurface(config) {
    const device = config.device;
    const screenSize = device && device.screens && (config.screenClass === 'Mobile' || config.screenClass === 'Tablet')
      ? device.screens[config.screenClass] : null;
    const surface = device && (device.handheld || screenSize)
      ? { touch: true, touchPoints: device.touchPoints, screen: screenSize } : null;
    return surface;
  }

  // A phone's or tablet's portrait screen.
  function coverScreen(kit, screen) {
    const { scope, redefine } = kit;
    if (scope.Screen) {
      const proto = scope.Screen.prototype;
      // Never narrower than the page itself: the outermost window of the
      // page this realm belongs to (its frames and the windows it opened
      // see the same screen).
      const wide = (value) => () => {
        const inner = outermostWidth(scope);
        return inner > value ? inner : value;
      };
      redefine(proto, 'width', wide(screen.width));
      redefine(proto, 'availWidth', wide(screen.width));
      redefine(proto, 'height', screen.height);
      redefine(proto, 'availHeight', screen.height);
      redefine(proto, 'availLeft', 0);
      redefine(proto, 'availTop', 0);
    }
    if (scope.ScreenOrientation) {
      redefine(scope.ScreenOrientation.prototype, 'type', 'portrait-primary');
      redefine(scope.ScreenOrientation.prototype, 'angle', 0);
    }
  }

  // innerWidth of the outermost window of the page `scope` belongs to. Only
  // that window's is read: a frame's innerWidth brings its parent's layout
  // up to date first, the outermost window's does not.
  function outermostWidth(scope) {
    let win = scope;
    for (let depth = 0; depth < 32; depth++) {
      let next;
      try {
        next = win.parent !== win ? win.parent : win.opener;
        if (!next || next === win) break;
        void next.document; // throws for another origin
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
  }

  // The touch event handlers a touch device has, where this browser leaves
  // them out, the old window.orientation, and document.createEvent's touch
  // events.
  function coverTouchEvents(kit) {
    const { apply, defineProperty, getOwnPropertyDescriptor, scope, clean, native, regexpTest, replaceMethod } = kit;
    const touchKit = {
      __proto__: null, ...kit,
      touch: {
        __proto__: null, handlers: new scope.WeakMap(), handlerOf: scope.WeakMap.prototype.get, setHandler: scope.WeakMap.prototype.set,
        addListener: scope.EventTarget.prototype.addEventListener, removeListener: scope.EventTarget.prototype.removeEventListener,
      },
    };
    const TOUCH = ['touchstart', 'touchend', 'touchmove', 'touchcancel'];
    const addHandlers = (target, enumerable, types = TOUCH) => addTouchHandlers(touchKit, target, enumerable, types);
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

  // on<type> handlers for `types` on target, as the browser's own: the
  // handlers are the page's functions themselves, kept in `handlers`.
  function addTouchHandlers(kit, target, enumerable, types) {
    const { apply, defineProperty, getOwnPropertyDescriptor, scope, clean, native } = kit;
    const { handlers, handlerOf, setHandler, addListener, removeListener } = kit.touch;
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
  }

  // What the device answers to media queries in scripts: a touch screen's
  // coarse pointer and no hover, and a phone's or tablet's screen size
  // (style sheets still see the browser's own).
  function coverMediaQueries(kit, surface) {
    const { apply, defineProperty, getOwnPropertyDescriptor, scope, method, redefine } = kit;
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
            const limit = +number;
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

  // A same-origin frame the page reaches before the browser ran this script
  // in it (the empty document of a frame about to load its srcdoc or
  // address): covered from here, with the same values.
  function coverFrames(kit, config, workers) {
    const { apply, defineProperty, getOwnPropertyDescriptor, nativeToString, scope, home, isOurs, method, wrapGetter } = kit;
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
          install(win, config, workers, null, 0, home);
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

  // Inside a worker started from our prelude: addresses resolve against the
  // real script's (base), as they would have without the prelude.
  function coverWorkerAddresses(kit, base) {
    const { apply, URLCtor, scope, home, redefine, replaceMethod, wrapConstructor } = kit;
    const resolve = (url) => {
      try {
        return new URLCtor(home.String(url), base).href;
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
  // that no page's workers ever fail because of us. A data: worker stays
  // one, its prelude in an address of the same kind. The worker's own
  // script is loaded by the prelude and named as the page named it, so
  // its stacks show its own address and lines.
  function coverWorkerStarts(kit, config) {
    const { apply, defineProperty, nativeToString, stringSplit, MapCtor, mapGet, mapSet, mapHas, URLCtor, BlobCtor,
      createObjectURL, encodeComponent, jsonStringify, scope, encode, sequence, wrapConstructor } = kit;
    // Taken now: the page may call its workers with anything in place.
    const configText = encode(config);
    const blobs = pageBlobs(kit);
    const quoted = (text) => apply(jsonStringify, scope.JSON, [text]);
    const escaped = (text) => apply(encodeComponent, scope, [text]);
    const textType = () => {
      const options = {};
      defineProperty(options, 'type', { value: 'text/javascript', enumerable: true });
      defineProperty(options, 'endings', { value: 'transparent', enumerable: true });
      return options;
    };
    // The prelude, made at this scope's first worker: install() and the
    // worker's parts as source text, called with this document's values (a
    // loop of our own: no array method of the page's realm sees the parts),
    // in a block of its own so that nothing of it stays in the worker's
    // global scope. Its first lines are ours (see clean); the line after
    // them loads the worker's script. Which script, and the address it
    // stands for, come with the prelude's call (a data: worker) or in its
    // address's fragment (a blob: one), read before install() replaces
    // location: "#address" or "#address&script", each escaped.
    let head = null;
    let preludeLength = 0;
    const preludeHead = () => {
      if (head !== null) return head;
      const parts = workerParts();
      let body = '';
      for (let index = 0; index < parts.length; index++) body += `${apply(nativeToString, parts[index], [])}\n`;
      head = `{const code = (function (scope, config, workers, target, preludeLines) {\n${body}` +
        'if (!target) {\nconst fragment = scope.location.hash.slice(1).split("&");\n' +
        'target = [scope.decodeURIComponent(fragment[0]), scope.decodeURIComponent(fragment[fragment.length - 1])];\n}\n' +
        `install(scope, config, workers, target[0], preludeLines);\nreturn target[1];\n})(self, ${configText}, true, `;
      preludeLength = apply(stringSplit, head, ['\n']).length;
      return head;
    };
    // The rest of the prelude, and the worker's own script after it (our own
    // frames beneath the worker's first run name no address).
    const tailOf = (target, module) =>
      `${target}, ${preludeLength});\n${module ? 'await import(code);' : 'importScripts(code);'}}\n//# sourceURL=<anonymous>\n`;
    // One blob: prelude per kind (classic, module) while this scope lives,
    // its address made at the first worker of the kind; every worker of it
    // starts from that address with a fragment of its own, so a worker
    // costs no blob and no address of its own.
    const preludes = new MapCtor();
    const preludeAddress = (module) => {
      let url = apply(mapGet, preludes, [module]);
      if (url === undefined) {
        const prelude = preludeHead();
        url = apply(createObjectURL, URLCtor, [new BlobCtor(sequence([prelude, tailOf('null', module)]), textType())]);
        apply(mapSet, preludes, [module, url]);
      }
      return url;
    };
    // A shared worker is one per address and name: the same prelude for the
    // same script while this document lives; a dedicated one of the same
    // address and options starts from the same prelude again, unless it is
    // one of the page's blobs (which the page may revoke: the worker then
    // fails as it would without us).
    const started = new MapCtor();
    const preludeFor = (kind) => (args) => {
      const target = workerTarget(kit, kind, args);
      if (!target) return args;
      const { href, protocol, module, key } = target;
      const again = kind === 'SharedWorker' || protocol !== 'blob:';
      if (again && apply(mapHas, started, [key])) return [apply(mapGet, started, [key]), ...args.slice(1)];
      // The prelude is the first lines of the worker's script: errors
      // thrown through it name none of them (see clean).
      try {
        // A page's own blob may be revoked right after this call: its
        // contents, not its address, under the name it had.
        const blob = protocol === 'blob:' ? apply(mapGet, blobs, [href]) : undefined;
        const code = blob ? apply(createObjectURL, URLCtor, [new BlobCtor(sequence([blob, `\n//# sourceURL=${href}\n`]), textType())]) : href;
        let url;
        if (protocol === 'data:') {
          const prelude = preludeHead();
          url = `data:text/javascript,${escaped(`${prelude}${tailOf(`[${quoted(href)}, ${quoted(code)}]`, module)}`)}`;
        } else {
          url = `${preludeAddress(module)}#${escaped(href)}${code === href ? '' : `&${escaped(code)}`}`;
        }
        if (again) apply(mapSet, started, [key, url]);
        return [url, ...args.slice(1)];
      } catch {
        return args;
      }
    };
    wrapConstructor('Worker', preludeFor('Worker'));
    wrapConstructor('SharedWorker', preludeFor('SharedWorker'));
  }

  // The worker a page starts (kind, the constructor's args) that gets a
  // prelude (see coverWorkerStarts): its address, and the key it is cached
  // by; null for one the browser starts as it is.
  function workerTarget(kit, kind, args) {
    const { apply, URLCtor, scope, home } = kit;
    const querySelector = scope.Document && scope.Document.prototype.querySelector;
    const policyInMeta = () => !!(scope.document && querySelector &&
      apply(querySelector, scope.document, ['meta[http-equiv="content-security-policy" i]']));
    if (!args.length || policyInMeta()) return null;
    // Texts and addresses; whatever else the browser reads itself.
    const address = args[0];
    if (typeof address !== 'string' && !(address instanceof URLCtor) &&
        !(scope.TrustedScriptURL && address instanceof scope.TrustedScriptURL)) return null;
    let target;
    try {
      target = new URLCtor(home.String(address), scope.location.href);
    } catch {
      return null; // the browser reports a bad address itself
    }
    const protocol = target.protocol;
    const sameOrigin = protocol === 'blob:' || target.origin === scope.location.origin;
    if (protocol !== 'data:' && (!sameOrigin || (protocol !== 'http:' && protocol !== 'https:' && protocol !== 'blob:'))) return null;
    const options = args[1];
    const module = !!options && typeof options === 'object' && options.type === 'module';
    const href = target.href;
    const key = `${kind}\n${href}\n${module}\n${typeof options === 'string' ? options : options?.name ?? ''}`;
    return { __proto__: null, href, protocol, module, key };
  }

  // The page's own blobs by their addresses, while they are not revoked: a
  // worker of one starts from a copy of its contents (see
  // coverWorkerStarts).
  function pageBlobs(kit) {
    const { apply, MapCtor, mapSet, mapDelete, URLCtor, BlobCtor, home, replaceMethod } = kit;
    const blobs = new MapCtor();
    if (URLCtor && BlobCtor) {
      replaceMethod(URLCtor, 'createObjectURL', (original, self, args) => {
        const url = apply(original, self, args);
        if (args[0] instanceof BlobCtor) apply(mapSet, blobs, [url, args[0]]);
        return url;
      });
      replaceMethod(URLCtor, 'revokeObjectURL', (original, self, args) => {
        apply(mapDelete, blobs, [home.String(args[0])]);
        return apply(original, self, args);
      });
    }
    return blobs;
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

  // This realm's own, for frames covered from here (see install).
  const home = { Reflect, Error, FunctionProto: Function.prototype, String, iterator: Symbol.iterator };
  const usable = (found) => !!found && !!found.config && typeof found.config.userAgent === 'string';
  const withScreen = (found) => ({ ...found.config, screenClass: typeof found.screen === 'string' ? found.screen : '' });

  let installed = alreadyCovered;
  let disguise = null;
  if (!alreadyCovered) {
    const found = findConfig();
    installed = usable(found);
    disguise = install(window, installed ? withScreen(found) : null, installed && found.workers === true, null, 0, home);
  }

  // Values that come later (content/fallback.js, in the extension's own
  // world) travel on an event whose name that script makes up for this
  // document and hands over before any script of the page runs. Whichever
  // of the two scripts runs second completes the exchange and neither leaves
  // a listener behind, so a page can neither hear the values nor send its
  // own; the page's own event functions are never called.
  const OFFER = 'vesmara-offer';
  const ASK = 'vesmara-ask';
  const eventTarget = EventTarget.prototype;
  const addListener = eventTarget.addEventListener;
  const removeListener = eventTarget.removeEventListener;
  const dispatch = eventTarget.dispatchEvent;
  const stop = Event.prototype.stopImmediatePropagation;
  const cancel = Event.prototype.preventDefault;
  const detailOf = getter(globalThis.CustomEvent, 'detail');
  const EventCtor = Event;
  const doc = document;
  const onOffer = (event) => {
    Reflect.apply(stop, event, []);
    Reflect.apply(cancel, event, []);
    Reflect.apply(removeListener, doc, [OFFER, onOffer, true]);
    const channel = Reflect.apply(detailOf, event, []);
    if (installed || typeof channel !== 'string') return;
    // The first values count.
    const onValues = (values) => {
      Reflect.apply(stop, values, []);
      Reflect.apply(removeListener, doc, [channel, onValues, true]);
      try {
        const found = parse(Reflect.apply(detailOf, values, []));
        if (installed || !usable(found)) return;
        installed = true;
        disguise(withScreen(found), found.workers === true);
      } catch {
        // not ours
      }
    };
    Reflect.apply(addListener, doc, [channel, onValues, true]);
  };
  if (doc) {
    Reflect.apply(addListener, doc, [OFFER, onOffer, true]);
    Reflect.apply(dispatch, doc, [new EventCtor(ASK)]);
  }
})();
//# sourceURL=<anonymous>
