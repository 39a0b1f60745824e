// A name as a person typed it, set inside a line of other text: isolated, so
// that a name written right to left keeps to its own place and does not
// carry the figures beside it into its order.
//
// A name in the Arabic script also takes its spaces from the page's Arabic
// face: WebKitGTK draws a right-to-left text wrongly where its words come from
// one font and the spaces between them from another (the second word drops
// below the line). The style sheet's own :dir(rtl) would be rewritten by the
// CSS build into a list of languages, which a name never carries.
const arabicFirst = /^\P{L}*\p{Script=Arabic}/u;

export function TypedName({ children }: { children: string }) {
  return <bdi className={arabicFirst.test(children) ? 'arabic-name' : undefined}>{children}</bdi>;
}
