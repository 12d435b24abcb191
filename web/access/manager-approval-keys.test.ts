// The approval dialog with trusted keys, in the real browser: Enter on each button does only that
// button, and Tab never leaves the dialog.
import { TestBed } from '@angular/core/testing';

import { enterOn, expectTabStaysInside, inBrowser } from '../ui/testing/modal-keys';
import { POS_STORE, type Karbar } from '../store';
import { useTestStore } from '../store/testing/fixtures';
import { ManagerApprovalDialogComponent } from './manager-approval-dialog';
import { ManagerApprovalService } from './manager-approval.service';

const manager = (id: string, name: string): Karbar =>
  ({ id, name, naghsh: 'modir', faal: true, pinSalt: 's', pinHash: 'pbkdf2-sha256$50$00', saghfTakhfifDarsad: 0 }) as Karbar;

describe.runIf(inBrowser)('ManagerApprovalDialogComponent with the keyboard', () => {
  const store = useTestStore();

  async function open() {
    await store().putKarbar([manager('2', 'مینا'), manager('3', 'رضا')]);
    TestBed.configureTestingModule({ providers: [{ provide: POS_STORE, useValue: store() }] });
    const approval = TestBed.inject(ManagerApprovalService);
    const fixture = TestBed.createComponent(ManagerApprovalDialogComponent);
    const el = fixture.nativeElement as HTMLElement;
    const answer = approval.requireApproval('ابطال فاکتور');
    await vi.waitFor(async () => {
      await fixture.whenStable();
      expect(el.querySelectorAll('.approver-choice')).toHaveLength(2);
    });
    const button = (selector: string, startsWith = '') =>
      [...el.querySelectorAll<HTMLButtonElement>(selector)].find((b) => b.textContent!.trim().startsWith(startsWith))!;
    return { fixture, el, answer, button, dialog: () => el.querySelector<HTMLElement>('[role=dialog]')! };
  }

  it('Enter on an approver chooses that one, on back goes back, on cancel refuses', async () => {
    const { fixture, el, answer, button } = await open();
    await enterOn(button('.approver-choice', 'رضا'));
    await fixture.whenStable();
    expect(el.querySelector('.approver strong')?.textContent).toBe('رضا');
    await enterOn(button('.back'));
    await fixture.whenStable();
    expect(el.querySelector('input.pin')).toBeNull();
    await enterOn(button('.cancel'));
    expect(await answer).toBeNull();
  });

  it('Tab and Shift+Tab stay inside the dialog, on the list and on the PIN', async () => {
    const { fixture, button, dialog } = await open();
    await expectTabStaysInside(dialog());
    button('.approver-choice', 'مینا').click();
    await fixture.whenStable();
    await expectTabStaysInside(dialog());
  });
});
