// The service line of the receipt form: the drop-down's choice among the
// user's service list (or "Other") and the description it stands for.
import { useEffect, useRef, useState } from 'react';
import { defaultServicePresets, loadServicePresets, otherServiceValue } from '../../stores';

/** The drop-down's choice for a description the form sets itself. */
export const choiceFor = (text: string, list: readonly string[]) => (list.includes(text) ? text : otherServiceValue);

export interface ServiceStart {
  /** The description the form opens with. */
  description: string;
  /** True when the description came from an edited or repeated receipt,
   *  false when it is the form's own default (the ITR line of the year). */
  prefilled: boolean;
}

export function useServiceChoice(start: ServiceStart) {
  const [services, setServices] = useState<string[]>(() => defaultServicePresets());
  const [description, setDescription] = useState(start.description);
  const [choice, setChoice] = useState(() => choiceFor(start.description, defaultServicePresets()));

  // Read by the list's answer, which must see the values of now.
  const current = useRef({ description, choice });
  useEffect(() => {
    current.current = { description, choice };
  });

  useEffect(() => {
    loadServicePresets().then((list) => {
      const now = current.current;
      // The user may have changed the service while the list was loading;
      // only a description still at its starting value is moved.
      const untouched = now.description === start.description;
      setServices(list);
      if (list.includes(start.description)) {
        if (untouched) setChoice(start.description);
      } else if (!start.prefilled) {
        // The default line is not in the user's list: start on their first.
        if (untouched) setDescription(list[0]);
        if (now.choice === start.description || now.choice === otherServiceValue) setChoice(list[0]);
      } else if (untouched) {
        setChoice(otherServiceValue);
      }
    });
  }, [start]);

  return {
    services,
    description,
    choice,
    setDescription,
    /** A choice in the drop-down; "Other" empties the description. */
    choose: (value: string) => {
      setChoice(value);
      setDescription(value === otherServiceValue ? '' : value);
    },
    /** A description set by the form (a returning client's last receipt). */
    fill: (text: string) => {
      setDescription(text);
      setChoice(choiceFor(text, services));
    },
    /** Back to the first line of the list. */
    reset: () => {
      setDescription(services[0]);
      setChoice(choiceFor(services[0], services));
    },
  };
}
