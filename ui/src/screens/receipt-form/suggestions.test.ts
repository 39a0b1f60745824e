import { describe, expect, it } from 'vitest';
import { knownNames, suggestedNames, suggestionLimit } from './suggestions';

const directory = knownNames(['Ramesh Iyer', 'Meena Raman', 'Kaveri Vidyalaya', 'ramesh iyer', 'Anand Rao', 'Ramesh Iyer', 'Sri Ram Traders']);

describe('suggestedNames', () => {
  it.each([
    ['', []],
    ['   ', []],
    ['ram', ['Ramesh Iyer', 'Meena Raman', 'ramesh iyer', 'Sri Ram Traders']],
    ['RAM', ['Ramesh Iyer', 'Meena Raman', 'ramesh iyer', 'Sri Ram Traders']],
    ['  iyer ', ['Ramesh Iyer', 'ramesh iyer']],
    ['h i', ['Ramesh Iyer', 'ramesh iyer']],
    ['zz', []],
  ])('for %j: the names holding it, in answer order, each once', (typed, expected) => {
    expect(suggestedNames(directory, typed)).toEqual(expected);
  });

  it('offers a screenful of thousands, the first in answer order, and still reaches the last person', () => {
    const names = Array.from({ length: 10000 }, (_, i) => `Person ${String(i).padStart(5, '0')}`);
    const known = knownNames(names);
    const many = suggestedNames(known, 'person');
    expect(many).toEqual(names.slice(0, suggestionLimit));
    expect(suggestedNames(known, 'Person 09999')).toEqual(['Person 09999']);
  });
});
