import type { Plugin } from 'vite';

/** The page's Content-Security-Policy. Everything it loads comes from the
 *  program's own origin or from data: and blob: URLs it makes itself; the
 *  one address elsewhere is the update manifest (a build setting), whose
 *  release notes the page reads. So no stored value, such as a restored
 *  profile's signature, can make the window reach the network.
 *  The PDF layout compiles WebAssembly ('wasm-unsafe-eval'); nothing
 *  evaluates text as script. The page's own styles come from its style
 *  sheet and the CSS object model; style attributes are allowed because a
 *  blob: frame is held to this policy too, and the web view's PDF viewer in
 *  the preview frames sizes itself with them. */
export function pagePolicy(updaterEndpoint: string): string {
  return [
    "default-src 'self'",
    "script-src 'self' 'wasm-unsafe-eval'",
    "style-src 'self'",
    "style-src-attr 'unsafe-inline'",
    "img-src 'self' data: blob:",
    "font-src 'self' data:",
    `connect-src 'self' data: blob: ${updaterEndpoint}`,
    "frame-src 'self' blob:",
    "worker-src 'self' blob:",
  ].join('; ');
}

/** Puts the policy first in the built page's head, so it holds before
 *  anything is fetched: in the program's window and in the browser tests,
 *  which serve the same built page. The development server goes without it
 *  (its module reloading needs inline scripts and a socket). */
export function pagePolicyPlugin(updaterEndpoint: string): Plugin {
  return {
    name: 'quorvi-page-policy',
    apply: 'build',
    transformIndexHtml: () => [
      {
        tag: 'meta',
        attrs: { 'http-equiv': 'Content-Security-Policy', content: pagePolicy(updaterEndpoint) },
        injectTo: 'head-prepend',
      },
    ],
  };
}
