// The one preview address a screen shows: a new one replaces it and the old
// one is given back at once, and closing the screen gives back the last.
// Each address holds a whole PDF in memory until it is given back.
import { useCallback, useEffect, useRef, useState } from 'react';

export function useShownPreview() {
  const [url, setUrl] = useState<string | null>(null);
  const shown = useRef<string | null>(null);
  const closed = useRef(false);

  useEffect(() => {
    closed.current = false;
    return () => {
      closed.current = true;
      if (shown.current !== null) URL.revokeObjectURL(shown.current);
      shown.current = null;
    };
  }, []);

  /** Shows `next`; an address that arrives after the screen closed is given back. */
  const show = useCallback((next: string) => {
    if (closed.current) {
      URL.revokeObjectURL(next);
      return;
    }
    const previous = shown.current;
    shown.current = next;
    setUrl(next);
    if (previous !== null) URL.revokeObjectURL(previous);
  }, []);

  return { url, show };
}
