import { Component } from '@angular/core';
import { RouterOutlet } from '@angular/router';

/** The root of the web UI: hosts the router outlet. */
@Component({
  selector: 'app-root',
  imports: [RouterOutlet],
  template: '<router-outlet />',
})
export class AppRoot {}
