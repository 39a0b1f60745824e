// Recognising a returning client while the name is typed: the names of the
// directory are loaded once, and a known name left alone for 250 ms is
// looked up once; its answer fills the form through `onFound`.
import { useEffect, useMemo, useRef, useState } from 'react';
import { clientAutofill, listClients, type ClientAutofill } from '../../commands';
import { knownNames as namesOf } from './suggestions';

export const nameKey = (name: string) => name.trim().toLowerCase();

/** The contact a returning client's answer leaves in the form: the person's
 *  own contact, else what was typed, else their last receipt's. */
export function filledContact(typed: string, answer: ClientAutofill): string {
  let filled = typed;
  if (answer.client && answer.client.contact !== '') filled = answer.client.contact;
  if (answer.last_receipt && filled.trim() === '') filled = answer.last_receipt.client_contact ?? '';
  return filled;
}

/** `startName` is the name the form opens with: it is not looked up. */
export function useReturningClient(clientName: string, startName: string, onFound: (answer: ClientAutofill) => void) {
  const [names, setNames] = useState<string[]>([]);
  const knownNames = useMemo(() => namesOf(names), [names]);
  // Asked on every keystroke: a set, not a walk over thousands of names.
  const knownKeys = useMemo(() => new Set(knownNames.keys), [knownNames]);
  const [returning, setReturning] = useState<ClientAutofill | null>(null);
  const lastKey = useRef(nameKey(startName));
  // The answers arrive later and must see the name and the form of now.
  const latest = useRef({ clientName, onFound });
  useEffect(() => {
    latest.current = { clientName, onFound };
  });

  useEffect(() => {
    listClients().then(
      (people) => setNames(people.map((p) => p.name)),
      () => undefined, // the form works without suggestions
    );
  }, []);

  useEffect(() => {
    const name = clientName.trim();
    const key = name.toLowerCase();
    if (name === '' || key === lastKey.current || !knownKeys.has(key)) return;
    const timer = setTimeout(() => {
      clientAutofill(name).then(
        (answer) => {
          // An answer for a name the user has since changed is dropped.
          if (nameKey(latest.current.clientName) !== key) return;
          if (!answer.client && !answer.last_receipt) return;
          lastKey.current = key;
          setReturning(answer);
          latest.current.onFound(answer);
        },
        (reason: unknown) => console.error(reason),
      );
    }, 250);
    return () => clearTimeout(timer);
  }, [clientName, knownKeys]);

  return {
    knownNames,
    returning,
    /** A name no known person has hides the panel; what it filled stays. */
    nameChanged: (value: string) => {
      const key = nameKey(value);
      if (key !== '' && key !== lastKey.current && !knownKeys.has(key)) setReturning(null);
    },
    forget: () => setReturning(null),
  };
}
