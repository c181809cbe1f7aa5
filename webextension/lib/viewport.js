// The viewport class through the tab's zoom.
//
// A page's CSS viewport is the tab's width divided by its zoom factor: a
// 1280-pixel-wide tab at 328 % zoom lays pages out 390 CSS pixels wide, and
// media queries, window.innerWidth and responsive layouts all see a phone-
// sized viewport. So each class is a zoom factor for the tab, set for that
// tab alone ("per-tab" zoom), never for the site in every tab or window.
//
// Classes: mobile under 600 CSS pixels, tablet 600 to 1023, desktop 1024 and
// more. Targets inside them: a common phone width and a common tablet width;
// desktop only zooms out when the tab is too narrow for 1024.

export const TARGET_WIDTH = { Mobile: 390, Tablet: 820, Desktop: 1280 };
export const RANGE = { Mobile: [0, 599], Tablet: [600, 1023], Desktop: [1024, Infinity] };

// The zoom range every browser allows for a tab.
const MIN_ZOOM = 0.25;
const MAX_ZOOM = 5;

// The zoom factor for a tab `tabWidth` pixels wide to show the class, or
// null when the tab's current zoom already does (desktop only: the user's
// own zoom is left alone while the page stays desktop-wide).
export function zoomFor(viewport, tabWidth, currentZoom = 1) {
  if (!RANGE[viewport] || !(tabWidth > 0)) return null;
  if (viewport === 'Desktop') {
    if (tabWidth / currentZoom >= RANGE.Desktop[0]) return null;
    return clamp(Math.min(1, tabWidth / TARGET_WIDTH.Desktop));
  }
  let zoom = clamp(tabWidth / TARGET_WIDTH[viewport]);
  // Very wide tabs could stay above the class even at the largest zoom, and a
  // narrow one below it: nudge towards the range where the zoom limits allow.
  const [low, high] = RANGE[viewport];
  if (tabWidth / zoom > high) zoom = clamp(tabWidth / high);
  if (tabWidth / zoom < low) zoom = clamp(tabWidth / low);
  return zoom;
}

function clamp(zoom) {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, Math.round(zoom * 1000) / 1000));
}
