import { figureRefusal, MAX_MONEY_DIGITS, type FigureProblem, type FigureReading } from '../text';

/**
 * Takes a typed figure: one that reads becomes the field's value and clears its refusal; one that
 * does not leaves the value as it was (so the field keeps the text as typed) and says why, naming
 * the field. Answers the value read, or null.
 */
export function takeFigure<T>(
  reading: FigureReading<T>,
  refusal: (problem: FigureProblem) => string,
  set: (value: T) => void,
  refuse: (message: string | null) => void,
): T | null {
  if (!reading.ok) {
    refuse(refusal(reading.problem));
    return null;
  }
  set(reading.value);
  refuse(null);
  return reading.value;
}

/** The refusal of a money amount typed into the field of this label. */
export const moneyRefusal = (field: string) => (problem: FigureProblem) => figureRefusal(field, problem, MAX_MONEY_DIGITS);
