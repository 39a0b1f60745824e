// The suggestions of the client-name field. The web view's own drop-down
// redraws itself row by row whenever its list changes, at a cost that grows
// with the square of its rows, so it is given only what can help now: the
// names holding what has been typed, a screenful at most, in the order the
// directory answered them; two people of the same name fill the field alike,
// so the name shows once.

/** The most names the field suggests at once: what the web view's pop-up
 *  shows without a scroll bar, since every row costs the pop-up time on the
 *  program's main thread at each key. */
export const suggestionLimit = 14;

/** The known names, each with the form it is matched in. */
export interface KnownNames {
  names: readonly string[];
  /** `names` in lower case, index for index. */
  keys: readonly string[];
}

export const knownNames = (names: readonly string[]): KnownNames => ({ names, keys: names.map((n) => n.toLowerCase()) });

/** The names holding `typed` (blanks around it ignored, case ignored), in
 *  answer order, each name once, at most `suggestionLimit`; none while
 *  nothing is typed. */
export function suggestedNames(known: KnownNames, typed: string): string[] {
  const wanted = typed.trim().toLowerCase();
  if (wanted === '') return [];
  const found = new Set<string>();
  for (let i = 0; i < known.keys.length && found.size < suggestionLimit; i++) {
    if (known.keys[i].includes(wanted)) found.add(known.names[i]);
  }
  return [...found];
}
